/*
 * Carries out the kvor-dbf commands over the table store. run parses the arguments, dispatches to
 * info, dump or create, and turns a caught EDatabaseError or std::exception into one message line
 * on err with exit status 1. info and dump open the file read-only through openForReading, which
 * applies the code page from --codepage or from the file's own marks right after opening. dump
 * writes a CSV header of field names and then one row per record built by cellOf. create parses
 * the --fields list, creates the table, writes or removes the .cpg file beside it, then appends
 * one record per CSV row, matching columns to fields through the header row.
 */
#include "DbfTool.h"

#include "Csv.h"
#include "platform/Cp1250.h"
#include "tablestore/DsDbfTable.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <memory>

namespace kvor::dbftool {

namespace {

// The message of every ToolError raised for a malformed command line; messageAbout recognises it
// by its first word and adds no file name to it.
const char* const kUsage =
    "použití:\n"
    "  kvor-dbf info SOUBOR [--codepage KÓDOVÁNÍ]\n"
    "  kvor-dbf dump SOUBOR [--codepage KÓDOVÁNÍ] [--filter VÝRAZ [--case-insensitive] [--whole]]\n"
    "  kvor-dbf create SOUBOR --fields \"NAZEV:C:20,NC:N:19:4,DAT:D\" [--csv VSTUP] "
    "[--codepage KÓDOVÁNÍ]\n"
    "KÓDOVÁNÍ: windows-1252, cp852, IBM437, UTF-8, ...; bez něj podle souboru .cpg,\n"
    "jinak podle jazykového ovladače v záhlaví, jinak windows-1250";

// A table of the file's folder, opened or created through the table store.
struct Table {
    // Declared before Dbf, which points to it, so the database is built first and destroyed after
    // the table.
    TDsDatabase Database;
    TDsDbfTable Dbf;

    // For "/data/zadost.dbf": database "/data", dataset name "zadost", table "zadost.dbf".
    explicit Table(const QString& file) {
        QFileInfo info(file);
        Database.SetName(QStringLiteral("kvor-dbf"));
        Database.SetDatabaseName(info.absolutePath());
        Dbf.SetName(info.completeBaseName());
        Dbf.SetDatabase(&Database);
        Dbf.SetTableName(info.fileName());
    }
};

// The character set of a named code page; raises ToolError naming where the name came from.
std::shared_ptr<const TDbfCharset> charsetNamed(const QString& name, const QString& from) {
    // An empty name means the table's own windows-1250, for which no charset object is set.
    if (name.isEmpty()) return nullptr;
    auto charset = TDbfCharset::byName(name);
    if (!charset)
        throw ToolError(QStringLiteral("Kódování '%1' (%2) kvor-dbf nezná; zadejte jiné přes --codepage")
                            .arg(name, from));
    return charset;
}

// The code page of an open table: the one asked for, else what the file's marks name.
TDbfCharsetChoice charsetChoice(const TDsDbfTable& table, const QString& codePage) {
    if (!codePage.isEmpty()) {
        // The requested name is normalised, and windows-1250 is turned into an empty name so the
        // table keeps its built-in code page; the reason "--codepage" tells error messages and
        // info where the choice came from.
        const QString name = dbfCharsetName(codePage);
        const bool own = name.compare(QLatin1String("windows-1250"), Qt::CaseInsensitive) == 0;
        return {own ? QString() : name, QStringLiteral("--codepage")};
    }
    // Without a request, the choice rests on the table's path (for a .cpg beside it) and the
    // language driver byte in its header.
    return dbfCharsetOf(table.File()->Path(), table.File()->LanguageDriver());
}

// Read-only opening; when used is given, it receives the choice so info can print it.
std::unique_ptr<Table> openForReading(const QString& file, const QString& codePage,
                                      TDbfCharsetChoice* used = nullptr) {
    auto table = std::make_unique<Table>(file);
    table->Dbf.SetReadOnly(true);
    table->Dbf.Open();
    const TDbfCharsetChoice choice = charsetChoice(table->Dbf, codePage);
    table->Dbf.SetCharset(charsetNamed(choice.Name, choice.Reason));
    if (used) *used = choice;
    return table;
}

QString cellOf(const TDsDbfTable& table, const TField& field, const TDbfField& descriptor) {
    // Numbers as the file holds them, every digit and no more.
    if (QString digits; table.StoredDigits(field, digits)) return digits;
    QVariant v = field.Value();
    // An empty field gives an empty cell, which formatRow writes as "".
    if (!v.isValid()) return QString();
    switch (descriptor.Type) {
    case 'N':
    case 'F':
        // Text that is no number: the value it reads as.
        return QString::number(v.toDouble(), 'f', descriptor.Decimals);
    case 'D':
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case 'O':
    case 'B':
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    case 'L':
        // T and F, which valueOf accepts back.
        return v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case '@':
    case 'T':
        if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(Qt::ISODateWithMs);
        break;
    default:
        break;
    }
    if (v.typeId() == QMetaType::QByteArray) {
        // The contents of binary memos in hexadecimal; other raw bytes as text, as before.
        if (descriptor.Memo) return QString::fromLatin1(v.toByteArray().toHex());
        return cp1250::decode(v.toByteArray());
    }
    return v.toString();
}

// Turns "NAME:TYPE[:LENGTH[:DECIMALS]]" into a definition. Examples: "NC:N:19:4" or a bare "NC:N"
// (length 19, decimals 4) give ftFloat; "CENA:N:8:2" gives ftBCD with Precision 8 and Size 2;
// "X:N:10" defaults its decimals to 0; "X:N:3:2" is refused, since 3 − 2 < 2.
TFieldDef parseFieldDefinition(const QString& definition) {
    QStringList parts = definition.trimmed().split(u':');
    auto bad = [&definition](const QString& why) {
        return ToolError(QStringLiteral("Definice pole '%1': %2").arg(definition, why));
    };
    // Needs a non-empty name and a type of exactly one letter; the type letter is read
    // case-insensitively below.
    if (parts.size() < 2 || parts[0].isEmpty() || parts[1].size() != 1)
        throw bad(QStringLiteral("čekám JMÉNO:TYP[:DÉLKA[:DESETINY]]"));
    // A missing part gives the fallback; a part that is not a whole number, or is negative,
    // raises.
    auto number = [&](int i, int fallback) {
        if (parts.size() <= i) return fallback;
        bool ok = false;
        int n = parts[i].toInt(&ok);
        if (!ok || n < 0) throw bad(QStringLiteral("'%1' není nezáporné celé číslo").arg(parts[i]));
        return n;
    };
    if (parts.size() > 4) throw bad(QStringLiteral("příliš mnoho částí"));
    TFieldDef def;
    def.Name = parts[0];
    const QChar letter = parts[1].at(0).toUpper();
    if (letter == u'C') {
        // A C field has no default length.
        if (parts.size() < 3) throw bad(QStringLiteral("pole C potřebuje délku"));
        def.DataType = ftString;
        def.Size = number(2, 0);
    } else if (letter == u'N') {
        int length = number(2, 19), decimals = number(3, parts.size() < 3 ? 4 : 0);
        if (length == 19 && decimals == 4) {
            def.DataType = ftFloat;
        } else if ((length - decimals >= 2 && length <= 20 && decimals <= 18) ||
                   (length == 1 && decimals == 0)) {
            // The table store creates N fields of other widths from BCD definitions.
            def.DataType = ftBCD;
            def.Precision = length;
            def.Size = decimals;
        } else {
            throw bad(QStringLiteral("pole N %1.%2 tabulky neumějí vytvořit").arg(length).arg(decimals));
        }
    } else if (letter == u'D') {
        // D and L may omit the length, but if one is given it must be 8 or 1.
        if (number(2, 8) != 8) throw bad(QStringLiteral("pole D má délku 8"));
        def.DataType = ftDate;
    } else if (letter == u'L') {
        if (number(2, 1) != 1) throw bad(QStringLiteral("pole L má délku 1"));
        def.DataType = ftBoolean;
    } else {
        throw bad(QStringLiteral("typ %1 nelze vytvořit (jen C, N, D, L)").arg(parts[1]));
    }
    return def;
}

// Converts one CSV cell for a field that is not written through its digits; an empty cell becomes
// a null value. line and fieldName only place the error message.
QVariant valueOf(const QString& cell, const TDbfField& descriptor, int line, const QString& fieldName) {
    if (cell.isEmpty()) return QVariant();
    auto bad = [&](const char* what) {
        return ToolError(QStringLiteral("Řádek %1, pole %2: '%3' není %4")
                             .arg(line)
                             .arg(fieldName, cell, QString::fromUtf8(what)));
    };
    switch (descriptor.Type) {
    case 'N':
    case 'F': {
        bool ok = false;
        double d = cell.trimmed().toDouble(&ok); // '.' as the decimal point, whatever the locale
        if (!ok) throw bad("číslo");
        return d;
    }
    case 'D': {
        // ISO dates only, the form cellOf writes.
        QDate d = QDate::fromString(cell.trimmed(), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid()) throw bad("datum RRRR-MM-DD");
        return d;
    }
    case 'L': {
        QString t = cell.trimmed().toUpper();
        // Accepted spellings after trimming and upper-casing; anything else raises.
        if (t == u"T" || t == u"Y" || t == u"TRUE" || t == u"1") return true;
        if (t == u"F" || t == u"N" || t == u"FALSE" || t == u"0") return false;
        throw bad("logická hodnota");
    }
    default:
        // Text and other types keep the cell exactly as given, untrimmed.
        return cell;
    }
}

// Reads the file as UTF-8 and drops a leading byte order mark, which would otherwise stick to the
// first header name and keep it from matching a field.
QString readTextFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw ToolError(QStringLiteral("Soubor %1 nelze otevřít").arg(path));
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

} // namespace

// 3 becomes "0x03", and 0xf5 becomes "0xF5".
QString hexByte(std::uint8_t byte) {
    return QStringLiteral("0x") + QString::number(byte, 16).rightJustified(2, u'0').toUpper();
}

void info(const QString& file, QTextStream& out, const QString& codePage) {
    TDbfCharsetChoice choice;
    auto table = openForReading(file, codePage, &choice);
    const TDbfFile& f = *table->Dbf.File();
    out << "version: " << hexByte(f.Version()) << '\n';
    // Named by the version byte alone: 0x03 files with a language driver are no dBase IV files.
    out << "family: " << dbfVersionName(f.Version()) << '\n';
    out << "language driver: " << hexByte(f.LanguageDriver()) << '\n';
    // An empty choice name is the program's own windows-1250.
    out << "code page: " << (choice.Name.isEmpty() ? QStringLiteral("windows-1250") : choice.Name) << " ("
        << choice.Reason << ")\n";
    // The memo path is printed even when that file is missing, marked "(chybí)".
    if (f.Memo()) out << "memo file: " << f.Memo()->Path() << (f.HasMemoFile() ? "" : " (chybí)") << '\n';
    out << "records: " << f.RecordCount() << '\n';
    out << "header length: " << f.HeaderLength() << '\n';
    out << "record length: " << f.RecordLength() << '\n';
    out << "fields: " << f.Fields().size() << '\n';
    // One line per field: name, type letter, length and decimals.
    for (const TDbfField& field : f.Fields())
        out << field.Name << ' ' << QChar(QLatin1Char(field.Type)) << ' ' << field.Length << ' '
            << field.Decimals << '\n';
}

void dump(const QString& file, QTextStream& out, const QString& filter, int filterOptions,
          const QString& codePage) {
    auto table = openForReading(file, codePage);
    TDsDbfTable& t = table->Dbf;
    // The options are set before the filter text and only when a filter is given.
    if (!filter.isEmpty()) {
        t.SetFilterOptions(filterOptions);
        t.SetFilter(filter);
        t.SetFiltered(true);
    }
    const QList<TDbfField>& descriptors = t.File()->Fields();
    out << csv::formatRow(t.FieldNames()) << '\n';
    QStringList cells;
    for (t.First(); !t.Eof(); t.Next()) {
        cells.clear();
        for (int i = 0; i < t.FieldCount(); ++i) {
            const TField* field = t.Fields(i);
            // FieldNo counts from 1, while the descriptor list counts from 0.
            cells << cellOf(t, *field, descriptors.at(field->Def().FieldNo - 1));
        }
        out << csv::formatRow(cells) << '\n';
    }
}

// Returns how many CSV rows were appended.
int create(const QString& file, const QString& fieldList, const QString& csvText, const QString& codePage) {
    TFieldDefs defs;
    // Empty parts are skipped, so a trailing comma adds no definition.
    for (const QString& definition : fieldList.split(u',', Qt::SkipEmptyParts))
        defs << parseFieldDefinition(definition);
    if (defs.isEmpty()) throw ToolError(QStringLiteral("Chybí definice polí (--fields)"));

    // The CSV text and the code page are checked before the table is created, so an unclosed quote
    // or an unknown code page leaves no file behind.
    QList<QStringList> rows = csv::parse(csvText);
    const QString charsetName = codePage.isEmpty() ? QString() : dbfCharsetName(codePage);
    const bool ownCharset =
        charsetName.isEmpty() || charsetName.compare(QLatin1String("windows-1250"), Qt::CaseInsensitive) == 0;
    auto charset = ownCharset ? nullptr : charsetNamed(charsetName, QStringLiteral("--codepage"));
    Table table(file);
    TDsDbfTable& t = table.Dbf;
    t.SetFieldDefs(defs);
    t.SetExclusive(true);
    t.CreateTable();
    // Other readers learn the code page from a .cpg file beside the table; the table itself stays
    // as the program writes its own.
    QString cpgPath = t.TablePath();
    // Replaces the last four characters, turning "zadost.dbf" into "zadost.cpg".
    cpgPath.replace(cpgPath.size() - 4, 4, QStringLiteral(".cpg"));
    cpgPath = dbfExistingPath(cpgPath);
    if (charset) {
        QFile cpg(cpgPath);
        // The .cpg holds only the code page name, as Latin-1 bytes.
        if (!cpg.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            cpg.write(charset->Name().toLatin1()) < 0)
            throw ToolError(QStringLiteral("Soubor %1 nelze zapsat").arg(cpgPath));
    } else if (QFile::exists(cpgPath) && !QFile::remove(cpgPath)) {
        // A .cpg left from an earlier table would name the wrong code page.
        throw ToolError(QStringLiteral("Soubor %1 nelze smazat").arg(cpgPath));
    }
    // Without CSV rows, the new table stays empty.
    if (rows.isEmpty()) return 0;

    // The charset must be set before Open for the values to be written in that code page.
    t.SetCharset(charset);
    t.Open();
    // The first row names the columns: trimmed, matched to fields in any order, with unknown names
    // rejected; fields left unnamed stay empty.
    const QStringList header = rows.takeFirst();
    QList<TField*> columns;
    for (const QString& name : header) {
        TField* field = t.FindField(name.trimmed());
        if (!field) throw ToolError(QStringLiteral("Sloupec %1 není polem tabulky").arg(name));
        columns << field;
    }
    const QList<TDbfField>& descriptors = t.File()->Fields();
    // Counts parsed rows, with the header as 1; because blank lines are no rows and a quoted cell
    // may span lines, this can differ from the text's line number.
    int appended = 0, line = 1;
    for (const QStringList& row : rows) {
        ++line;
        if (row.size() != columns.size())
            throw ToolError(QStringLiteral("Řádek %1 má %2 buněk, záhlaví %3")
                                .arg(line)
                                .arg(row.size())
                                .arg(columns.size()));
        t.Append();
        for (int i = 0; i < columns.size(); ++i) {
            TField* field = columns[i];
            const TDbfField& descriptor = descriptors.at(field->Def().FieldNo - 1);
            // A non-empty number goes in through its digits; its EDatabaseError is reported with
            // the row number and the field name.
            if ((descriptor.Type == 'N' || descriptor.Type == 'F') && !row[i].trimmed().isEmpty()) {
                // All the digits of the number, none rounded away to the field's decimals.
                try {
                    t.SetFieldDigits(*field, row[i].trimmed());
                } catch (const EDatabaseError& e) {
                    throw ToolError(QStringLiteral("Řádek %1, pole %2: %3")
                                        .arg(line)
                                        .arg(field->FieldName(), e.message()));
                }
                continue;
            }
            // Everything else, including empty number cells, goes through valueOf.
            field->SetValue(
                valueOf(row[i], descriptors.at(field->Def().FieldNo - 1), line, field->FieldName()));
        }
        t.Post();
        ++appended;
    }
    t.Close();
    return appended;
}

namespace {

// A message with the file it is about, unless it is the usage text or names the file already.
QString messageAbout(const QString& file, const QString& message) {
    if (file.isEmpty() || message.startsWith(QLatin1String("použití")) || message.contains(file))
        return message;
    return QStringLiteral("%1: %2").arg(file, message);
}

} // namespace

// arguments holds the command first, then the file, then options, without the program name; fewer
// than two arguments is a usage error.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QString file;
    try {
        if (arguments.size() < 2) throw ToolError(QString::fromUtf8(kUsage));
        const QString command = arguments[0];
        file = arguments[1];
        QString codePage;
        if (command == u"info") {
            for (int i = 2; i < arguments.size(); ++i) {
                // Each option that takes a value needs one after it; anything else unknown is a
                // usage error.
                if (arguments[i] == u"--codepage" && i + 1 < arguments.size())
                    codePage = arguments[++i];
                else
                    throw ToolError(QString::fromUtf8(kUsage));
            }
            info(file, out, codePage);
        } else if (command == u"dump") {
            QString filter;
            int options = 0;
            for (int i = 2; i < arguments.size(); ++i) {
                if (arguments[i] == u"--codepage" && i + 1 < arguments.size())
                    codePage = arguments[++i];
                else if (arguments[i] == u"--filter" && i + 1 < arguments.size())
                    filter = arguments[++i];
                else if (arguments[i] == u"--case-insensitive")
                    options |= foCaseInsensitive;
                else if (arguments[i] == u"--whole")
                    options |= foNoPartialCompare;
                else
                    throw ToolError(QString::fromUtf8(kUsage));
            }
            dump(file, out, filter, options, codePage);
        } else if (command == u"create") {
            QString fields, csvPath;
            bool haveFields = false;
            for (int i = 2; i < arguments.size(); ++i) {
                if (arguments[i] == u"--fields" && i + 1 < arguments.size()) {
                    fields = arguments[++i];
                    haveFields = true;
                } else if (arguments[i] == u"--csv" && i + 1 < arguments.size()) {
                    csvPath = arguments[++i];
                } else if (arguments[i] == u"--codepage" && i + 1 < arguments.size()) {
                    codePage = arguments[++i];
                } else {
                    throw ToolError(QString::fromUtf8(kUsage));
                }
            }
            // --fields is required; --csv is optional and read as UTF-8.
            if (!haveFields) throw ToolError(QString::fromUtf8(kUsage));
            create(file, fields, csvPath.isEmpty() ? QString() : readTextFile(csvPath), codePage);
        } else {
            throw ToolError(QString::fromUtf8(kUsage));
        }
        // Output is flushed before returning, and in each handler before the error, so a partial
        // dump comes ahead of the message.
        out.flush();
        return 0;
    } catch (const EDatabaseError& e) {
        out.flush();
        err << messageAbout(file, e.message()) << '\n';
    } catch (const std::exception& e) {
        out.flush();
        err << messageAbout(file, QString::fromUtf8(e.what())) << '\n';
    }
    err.flush();
    return 1;
}

} // namespace kvor::dbftool
