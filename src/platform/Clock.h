#pragma once
// The calendar date the program goes by. Whatever derives a year or a date from "now" (the year of a
// new request, the years the history windows offer) asks here, so that a test can pin the date and
// expect a known year whenever it runs. Without a pin it is the local date of the system clock.
#include <QDate>

namespace kvor::sys {

QDate today();

// Pins today() to a date for the scope's lifetime; scopes nest and restore the one before.
class TPinnedToday {
public:
    explicit TPinnedToday(QDate date);
    ~TPinnedToday();
    TPinnedToday(const TPinnedToday&) = delete;
    TPinnedToday& operator=(const TPinnedToday&) = delete;

private:
    QDate m_previous;
};

} // namespace kvor::sys
