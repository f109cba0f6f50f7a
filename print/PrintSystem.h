// The print system behind the print dialog: which printers can take a job,
// and handing it one. The program talks to CUPS; tests put a stand-in in its
// place, so no test needs a printer.
#pragma once

#include <QString>

#include <memory>

struct PrintJobOptions {
    int copies = 1;
    bool collate = true;
    bool duplex = false; // both sides, long edge
};

class PrintSystem {
public:
    virtual ~PrintSystem() = default;
    // True when at least one printer is set up.
    virtual bool hasPrinters() = 0;
    // Empty when `printer` exists and accepts jobs; otherwise why it cannot
    // take one.
    virtual QString refusal(const QString& printer) = 0;
    // Hands the PDF file to `printer` as a job named `title`. The job's id
    // (above 0) once the print system has taken it; 0 with `error` otherwise.
    virtual int submit(const QString& printer, const QString& pdfPath, const QString& title,
                       const PrintJobOptions& options, QString* error) = 0;
};

// The local CUPS server.
std::unique_ptr<PrintSystem> MakeCupsPrintSystem();
