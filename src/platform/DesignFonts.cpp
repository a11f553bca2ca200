#include "platform/DesignFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <mutex>

namespace kvor {

namespace {

// A design name and the faces that show it, best first: the real faces, then the packaged one.
struct FontChoice {
    const char* design;
    std::initializer_list<const char*> faces;
};

const FontChoice fontChoices[] = {
    {"Arial", {"Arial", "Liberation Sans"}},
    {"Arial CE", {"Arial CE", "Arial", "Liberation Sans"}},
    {"Tahoma", {"Tahoma", "DejaVu Sans Condensed"}},
};

QString installedFace(const FontChoice& choice) {
    const QStringList families = QFontDatabase::families();
    for (const char* face : choice.faces)
        if (families.contains(QLatin1String(face), Qt::CaseInsensitive)) return QString::fromLatin1(face);
    // None installed: the last is the face the program is packaged with.
    return QString::fromLatin1(*(choice.faces.end() - 1));
}

struct Mapping {
    QString design;
    QString installed;
};

const QList<Mapping>& mappings() {
    static const QList<Mapping> list = [] {
        QList<Mapping> out;
        for (const FontChoice& c : fontChoices)
            out.append({QString::fromLatin1(c.design), installedFace(c)});
        return out;
    }();
    return list;
}

} // namespace

QString designFontFamily(const QString& designName) {
    for (const Mapping& m : mappings())
        if (designName.compare(m.design, Qt::CaseInsensitive) == 0) return m.installed;
    return designName;
}

void installDesignFontSubstitutes() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const Mapping& m : mappings())
            if (m.design.compare(m.installed, Qt::CaseInsensitive) != 0)
                QFont::insertSubstitution(m.design, m.installed);
    });
}

} // namespace kvor
