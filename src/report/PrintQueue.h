#pragma once
// The print system's side of printing on a printer. The queue is asked whether it takes jobs
// before anything is painted; the job carries the copy count itself instead of leaving it to the
// queue's defaults; and the queue's answer to the job is read back, so that a job the queue never
// took is not reported as printed. Where the platform's printing has no such queue (a PDF file, a
// build without CUPS) every step passes.
class QPrinter;

namespace kvor {

// Raises EReportError when the printer's queue is stopped, takes no jobs or cannot be found.
void checkQueueTakesJobs(const QPrinter& printer);

// Makes the job name its copy count even when it is one, which the print engine leaves out.
void setJobCopies(QPrinter& printer);

// Raises EReportError when the queue refused the job just handed over. Call it right after the
// painter on the printer ended, on the same thread, with no other print call in between.
void checkQueueTookJob(const QPrinter& printer);

} // namespace kvor
