#pragma once
// The parts of a window that tests reach by their object names: a part that is not there fails
// the test at once, under its name, rather than as a null pointer later.
#include <QObject>
#include <QTest>

namespace kvor::testing {

template <class T> T* part(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no %s named %s", qPrintable(window.objectName()), T::staticMetaObject.className(),
               name);
    return found;
}

} // namespace kvor::testing
