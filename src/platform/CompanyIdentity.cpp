/*
 * Reads, defaults and stores the company identity through one table of keys, each entry pointing
 * at a member of TCompanyIdentity, so every operation walks the same members in the same order.
 * read takes each value from its key or from the caller's missing identity, initial takes each
 * entry's UTF-8 text, and store writes the whole section at once.
 */
#include "platform/CompanyIdentity.h"

#include "platform/ProfileFile.h"

#include <QList>
#include <QPair>

namespace kvor {

namespace {

using I = TCompanyIdentity;
// The order of these entries is the order keys() reports and the order in which store writes the
// section.
constexpr TCompanyIdentity::Key kKeys[] = {
    {&I::applicantNumber, "Editpodnik", 4, "zada"},
    {&I::centre, "EditCSO", 3, ""},
    {&I::ico, "EditICO", 10, "ICO"},
    {&I::dic, "EditDIC", 10, "DIC"},
    {&I::name, "Editnazev", 30, "nazev"},
    {&I::seat, "Editsidlo", 30, "sidlo"},
    {&I::street, "Editulice", 30, "ulice"},
    {&I::postcode, "EditPSC", 6, "PSC"},
    {&I::post, "Editposta", 24, "posta"},
    {&I::phone, "EditTelefon", 0, "Telefon"},
    {&I::fax, "EditFax", 24, "Fax"},
    {&I::email, "EditEmail", 30, "Email"},
};

} // namespace

const QString TCompanyIdentity::Section = QStringLiteral("TFmozno");

std::span<const TCompanyIdentity::Key> TCompanyIdentity::keys() {
    return kKeys;
}

TCompanyIdentity TCompanyIdentity::read(const TIniFile& ini, const TCompanyIdentity& missing) {
    TCompanyIdentity identity;
    for (const Key& k : kKeys) {
        const QString& fallback = missing.*k.value;
        // Whether the key exists decides the fallback, so a key that is present is read as it is
        // stored.
        identity.*k.value =
            ini.ValueExists(Section, k.key()) ? ini.ReadString(Section, k.key(), fallback) : fallback;
    }
    return identity;
}

TCompanyIdentity TCompanyIdentity::initial() {
    TCompanyIdentity identity;
    for (const Key& k : kKeys)
        identity.*k.value = QString::fromUtf8(k.initial);
    return identity;
}

void TCompanyIdentity::store(TIniFile& ini) const {
    // All values are collected first so that WriteSection replaces the section in a single call.
    QList<QPair<QString, QString>> values;
    for (const Key& k : kKeys)
        values.append({k.key(), this->*k.value});
    ini.WriteSection(Section, values);
}

} // namespace kvor
