/*
 * today() returns the date pinned by the innermost live TPinnedToday scope, otherwise the system's
 * current local date.
 */
#include "platform/Clock.h"

namespace kvor::sys {

namespace {
QDate pinned; // invalid: not pinned
}

QDate today() {
    return pinned.isValid() ? pinned : QDate::currentDate();
}

TPinnedToday::TPinnedToday(QDate date) : m_previous(pinned) {
    pinned = date;
}

TPinnedToday::~TPinnedToday() {
    pinned = m_previous;
}

} // namespace kvor::sys
