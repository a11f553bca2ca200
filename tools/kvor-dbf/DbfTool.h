#pragma once
// The commands of kvor-dbf. Each works through TDsDbfTable, so the tool sees a table exactly as
// the program does.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <stdexcept>

namespace kvor::dbftool {

// A wrong argument or input of the tool (the table store raises EDatabaseError instead).
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Version byte, family, record count, header length, record length, and each field's name,
// type letter, length and decimals.
// With a code page name, the text is read in it; otherwise in the one the file's .cpg file or
// language driver byte names, else in Windows-1250. Shows the code page used and why.
void info(const QString& file, QTextStream& out, const QString& codePage = QString());

// The live records in file order as CSV: a header row of field names, null as an empty cell,
// dates as yyyy-mm-dd, numbers with '.' and every digit the file holds (no exponent), memo
// fields with their text. With a filter expression only the records that pass it, under the
// given filter options. The code page as with info.
void dump(const QString& file, QTextStream& out, const QString& filter = QString(), int filterOptions = 0,
          const QString& codePage = QString());

// Creates the table from "NAME:C:20,NC:N:19:4,DAT:D" and appends the rows of a CSV text (header
// row of field names; the conventions of dump). Numbers keep all their digits. With a code page
// name the text is written in it and named in a .cpg file beside the table. Returns the number
// of records appended.
int create(const QString& file, const QString& fieldSpec, const QString& csvText,
           const QString& codePage = QString());

// Runs a command line (without the program name); messages of failures go to err.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace kvor::dbftool
