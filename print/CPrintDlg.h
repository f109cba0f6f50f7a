// The print dialog: the preview of the pages with zoom and navigation, the
// print format button, printing through the system's print dialog, and the
// export as a Word document or PDF.
#pragma once

#include "print/CPrintFormat.h"
#include "print/PageModel.h"
#include "print/PrintJob.h"
#include "print/PrintSystem.h"
#include "ui/FramedDialog.h"

#include <functional>
#include <memory>

class CEndTextDlg;
class CPrintView;
class CSignaturePanel;
class Database;
class QComboBox;
class QLineEdit;
class QPrinter;
class QToolButton;

// What the caller hands the print dialog. The lines are those of
// PrintLines() when the dialog is made.
struct PrintDlgInput {
    PrintParticulars particulars;
    QString text; // the text PrintLines was built from; laid out again after a format change
    bool blankForm = false;
    int blankPages = 1;
    EditorLink toEditor; // 0 on opening (hide), 1 on closing (show), 2 from the format dialog
};

class CPrintDlg : public FramedDialog {
    Q_OBJECT
public:
    CPrintDlg(QWidget* parent, Database& db, PrintDlgInput input);

    CPrintView* view() const { return m_view; }
    // The capture controls (签名, 录指纹, 结束语, 高拍仪, 上传 and the lists).
    CSignaturePanel* signaturePanel() const { return m_signatures; }
    // The closing-statement window once "结束语" has made it.
    CEndTextDlg* closingStatement() const { return m_endText; }
    const PrintDocument& document() const { return m_doc; }
    int pageCount() const;
    QString pageFieldText() const;

    // Seams for the modal parts: choosing the printer (true to print), running
    // the format dialog, opening the export folder.
    using PrinterChooser = std::function<bool(QPrinter& printer, int pageCount)>;
    void setPrinterChooser(PrinterChooser chooser) { m_choosePrinter = std::move(chooser); }
    void setFormatRunner(std::function<void(CPrintFormat&)> run) { m_runFormat = std::move(run); }
    void setFolderOpener(std::function<void(const QString&)> open) {
        m_openFolder = std::move(open);
    }
    // The print system jobs go to (not owned); CUPS unless set.
    void setPrintSystem(PrintSystem* system) { m_printSystem = system; }

public slots:
    void printPages();
    void exportDocument();
    void openFormat();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void goToTypedPage();
    // "结束语": the closing-statement window over the preview, made once.
    void showClosingStatement();
    // Reads the signature images of the program directory again and redraws
    // the pages with them.
    void refreshSignatures();
    void showSignatures(const SignaturePictures& pictures);
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildToolbar();
    void relayout();
    void showCurrent(const QString& message);
    void prepareFiles();
    // The signature files into the record; a warning when it refuses them.
    bool storeSignatures();
    bool exportTo(const QString& fileName);
    PrintSystem& printSystem();
    void printFailed(const QString& reason);
    void printToFile(const QString& fileName, int first, int last);

    Database& m_db;
    PrintDlgInput m_input;
    PrintDocument m_doc;
    PageNavigator m_nav;
    CPrintView* m_view = nullptr;
    CEndTextDlg* m_endText = nullptr;
    QComboBox* m_zoom = nullptr;
    QLineEdit* m_pageField = nullptr;
    CSignaturePanel* m_signatures = nullptr;
    PrinterChooser m_choosePrinter;
    std::function<void(CPrintFormat&)> m_runFormat;
    std::function<void(const QString&)> m_openFolder;
    PrintSystem* m_printSystem = nullptr;
    std::unique_ptr<PrintSystem> m_cups;
    bool m_closed = false;
};
