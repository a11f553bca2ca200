#pragma once
// The company identity of a copy of the program: who applies, under which centre, with the
// address printed on the forms. It is kept in section "TFmozno" of kvor.ini, one key per value,
// each key the settings window's field name with "_Text". The list of keys below is the one place
// that names them, with the longest text the window lets the user type and the text the window
// offers where the file holds nothing yet.
#include <QString>
#include <span>

namespace kvor {

class TIniFile;

struct TCompanyIdentity {
    QString applicantNumber; // the applicant number of new requests (PODNIK)
    QString centre;          // the centre code (STREDISKO, ČSO)
    QString ico;
    QString dic;
    QString name;
    QString seat;
    QString street;
    QString postcode;
    QString post;
    QString phone;
    QString fax;
    QString email;

    struct Key {
        QString TCompanyIdentity::*value;
        const char* field;   // the settings window's field; the key is this with "_Text"
        int typingLimit;     // 0: no limit of its own
        const char* initial; // the window's text where the file has no key (UTF-8)
        QString key() const { return QString::fromLatin1(field) + QStringLiteral("_Text"); }
    };
    static const QString Section;
    // In the order in which the section is stored.
    static std::span<const Key> keys();

    // Each value from its key; a missing key gives the value of missing.
    static TCompanyIdentity read(const TIniFile& ini, const TCompanyIdentity& missing = {});
    // What the settings window shows before anything was stored.
    static TCompanyIdentity initial();
    // Replaces the section with all the values in one rewrite of the file: a failure never leaves
    // a part of the identity stored.
    void store(TIniFile& ini) const;

    bool operator==(const TCompanyIdentity&) const = default;
};

} // namespace kvor
