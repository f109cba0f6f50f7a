/*
 * Implements the print system on the local CUPS server. Each call fetches the destination list
 * anew through Destinations, which frees it when the call's scope ends. `refusal` reads a
 * destination's options to explain why it cannot take a job. `submit` turns PrintJobOptions into a
 * CUPS option list and prints the PDF file, giving the job id or 0 with CUPS's last error text.
 */
#include "print/PrintSystem.h"

#include <cups/cups.h>

#include <cstring>

namespace {

// The destinations CUPS knows, freed with the object.
class Destinations {
public:
    // cupsGetDests allocates the array and returns its length; both are kept because cupsFreeDests
    // needs the same pair in the destructor.
    Destinations() { m_count = cupsGetDests(&m_dests); }
    ~Destinations() { cupsFreeDests(m_count, m_dests); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;
    int count() const { return m_count; }
    // A null instance looks the name up among the fetched entries. The returned pointer points
    // into m_dests, so it is valid only while this object lives.
    cups_dest_t* find(const QByteArray& name) const {
        return cupsGetDest(name.constData(), nullptr, m_count, m_dests);
    }

private:
    cups_dest_t* m_dests = nullptr;
    int m_count = 0;
};

// An option the destination lacks comes back from cupsGetOption as null, which gives an empty
// string here.
QString option(const cups_dest_t* dest, const char* name) {
    return QString::fromUtf8(cupsGetOption(name, dest->num_options, dest->options));
}

class CupsPrintSystem : public PrintSystem {
public:
    // The temporary fetches and frees the whole list just to count it.
    bool hasPrinters() override { return Destinations().count() > 0; }

    QString refusal(const QString& printer) override {
        Destinations dests;
        const cups_dest_t* dest = dests.find(printer.toUtf8());
        if (!dest)
            return QStringLiteral("打印机“%1”不存在").arg(printer);
        const QString why = option(dest, "printer-state-message");
        // A state message such as "paper jam" becomes "：paper jam", appended to either refusal
        // below.
        const QString detail = why.isEmpty() ? QString() : QStringLiteral("：") + why;
        // This is checked before the stopped state, so a printer that is both refusing and stopped
        // is reported as not accepting jobs.
        if (option(dest, "printer-is-accepting-jobs") == QStringLiteral("false"))
            return QStringLiteral("打印机“%1”不接受打印任务").arg(printer) + detail;
        // IPP printer-state 5: stopped, its jobs would wait in the queue.
        if (option(dest, "printer-state") == QStringLiteral("5"))
            return QStringLiteral("打印机“%1”已停止").arg(printer) + detail;
        // An empty string means the printer can take a job.
        return {};
    }

    int submit(const QString& printer, const QString& pdfPath, const QString& title,
               const PrintJobOptions& options, QString* error) override {
        // cupsAddOption may reallocate the list and returns the new count, so every call feeds
        // both back in and cupsFreeOptions gets the final pair.
        cups_option_t* list = nullptr;
        int count = 0;
        count =
            cupsAddOption("copies", QByteArray::number(options.copies).constData(), count, &list);
        count = cupsAddOption("multiple-document-handling",
                              options.collate ? "separate-documents-collated-copies"
                                              : "separate-documents-uncollated-copies",
                              count, &list);
        count = cupsAddOption("sides", options.duplex ? "two-sided-long-edge" : "one-sided", count,
                              &list);
        // The paper size is always A4, whatever the options say.
        count = cupsAddOption("media", "A4", count, &list);
        const int job = cupsPrintFile(printer.toUtf8().constData(), pdfPath.toUtf8().constData(),
                                      title.toUtf8().constData(), count, list);
        cupsFreeOptions(count, list);
        // CUPS gives 0 for a failed job; `error` is optional and is filled only on failure.
        if (job <= 0 && error)
            *error = QString::fromUtf8(cupsLastErrorString());
        return job > 0 ? job : 0;
    }
};

} // namespace

std::unique_ptr<PrintSystem> MakeCupsPrintSystem() {
    return std::make_unique<CupsPrintSystem>();
}
