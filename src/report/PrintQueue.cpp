#include "report/PrintQueue.h"

#include "report/ReportModel.h"

#include <QPrintEngine>
#include <QPrinter>

#ifdef KVOR_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace kvor {

namespace {

#ifdef KVOR_HAVE_CUPS
enum class QueueFault { Stopped, NotAccepting, Missing, Refused };

struct QueueFaultText {
    QueueFault fault;
    const char* text; // %1 the printer, %2 what the print system said
};

// Each says that nothing printed, so that the clerk prints again rather than looks for paper.
constexpr QueueFaultText queueFaultTexts[] = {
    {QueueFault::Stopped, "Tiskárna %1 je zastavena. Nic nebylo vytištěno; spusťte tiskárnu nebo zvolte "
                          "jinou a tiskněte znovu."},
    {QueueFault::NotAccepting, "Tiskárna %1 nepřijímá úlohy. Nic nebylo vytištěno; povolte na tiskárně "
                               "příjem úloh nebo zvolte jinou a tiskněte znovu."},
    {QueueFault::Missing, "Tiskárna %1 není dostupná (%2). Nic nebylo vytištěno."},
    {QueueFault::Refused, "Tiskárna %1 úlohu nepřijala (%2). Nic nebylo vytištěno."},
};

[[noreturn]] void raise(QueueFault fault, const QPrinter& printer, const QString& said = QString()) {
    for (const QueueFaultText& t : queueFaultTexts)
        if (t.fault == fault) throw EReportError(QString::fromUtf8(t.text).arg(printer.printerName(), said));
    throw EReportError(printer.printerName());
}
#endif

// A job for a queue of the print system rather than for a file.
bool printsToQueue(const QPrinter& printer) {
    return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty() &&
           printer.outputFileName().isEmpty();
}

#ifdef KVOR_HAVE_CUPS
// The print engine's list of job options (name, value, name, value, ...) that it hands to the
// print system with the job; the printer dialog keeps its choices there too.
constexpr auto jobOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

QString lastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}
#endif

} // namespace

void checkQueueTakesJobs(const QPrinter& printer) {
    if (!printsToQueue(printer)) return;
#ifdef KVOR_HAVE_CUPS
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.printerName().toUtf8().constData(), nullptr);
    if (!dest) raise(QueueFault::Missing, printer, lastCupsError());
    const auto option = [dest](const char* name) {
        return QByteArray(cupsGetOption(name, dest->num_options, dest->options));
    };
    const QByteArray state = option("printer-state"), accepting = option("printer-is-accepting-jobs");
    cupsFreeDests(1, dest);
    if (state == "5") raise(QueueFault::Stopped, printer); // IPP printer-state "stopped"
    if (accepting == "false") raise(QueueFault::NotAccepting, printer);
#endif
}

void setJobCopies(QPrinter& printer) {
#ifdef KVOR_HAVE_CUPS
    if (!printsToQueue(printer) || !printer.printEngine()) return;
    QStringList options = printer.printEngine()->property(jobOptionsKey).toStringList();
    for (qsizetype i = 0; i + 1 < options.size();)
        if (options[i] == QLatin1String("copies"))
            options.remove(i, 2);
        else
            i += 2;
    // The engine names the count itself when it is more than one; twice would be a bad request.
    if (printer.copyCount() == 1) options << QStringLiteral("copies") << QStringLiteral("1");
    printer.printEngine()->setProperty(jobOptionsKey, options);
#else
    Q_UNUSED(printer);
#endif
}

void checkQueueTookJob(const QPrinter& printer) {
    if (!printsToQueue(printer)) return;
#ifdef KVOR_HAVE_CUPS
    // The engine hands the job over when the painter ends and keeps the answer to itself; the
    // print system keeps it for the thread.
    if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) raise(QueueFault::NotAccepting, printer);
        raise(QueueFault::Refused, printer, lastCupsError());
    }
#endif
}

} // namespace kvor
