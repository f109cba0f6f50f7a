/*
 * Runs the print preview. The constructor fills m_doc with particulars, lines, print format and
 * check code, and relayout hands m_doc to the CPrintView, whose page count and current page drive
 * m_nav and the page field. Signature pictures are loaded from the program folder and written back
 * to the record before printing and on the first close. Printing and export write PDF or Word
 * files from the view's layout model. The printer chooser, the format runner and the folder opener
 * are function members that the methods call instead of calling the dialogs directly.
 */
#include "print/CPrintDlg.h"

#include "app/AppContext.h"
#include "app/Clock.h"
#include "app/Database.h"
#include "print/CEndTextDlg.h"
#include "print/CPrintView.h"
#include "print/CSignaturePanel.h"
#include "print/CapturedImages.h"
#include "print/CheckCode.h"
#include "print/ClosingStatement.h"
#include "print/DocxExport.h"
#include "print/PdfExport.h"
#include "print/PrintLines.h"
#include "print/QrBmp.h"
#include "print/SignatureCapture.h"
#include "print/SignatureFiles.h"
#include "ui/Prompt.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString programDir() {
    return QString::fromStdString(ProgramDir());
}

bool defaultChooser(QWidget* parent, QPrinter& printer, int pageCount) {
    QPrintDialog dialog(&printer, parent);
    // Only all pages or the current page can be chosen, which are the two cases printPages
    // handles. setMinMax bounds the page numbers to the document.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
    dialog.setMinMax(1, pageCount);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

CPrintDlg::CPrintDlg(QWidget* parent, Database& db, PrintDlgInput input)
    : FramedDialog(parent, AllPieces), m_db(db), m_input(std::move(input)) {
    setObjectName("CPrintDlg");
    setTitleText(QStringLiteral("打印预览"));
    setWindowTitle(QStringLiteral("PrintDlg"));
    if (QScreen* s = screen())
        resize(s->availableGeometry().size());

    // printPages, openFormat and exportDocument go through these members, so each default action
    // can be replaced without touching those methods.
    m_choosePrinter = [this](QPrinter& printer, int count) {
        return defaultChooser(this, printer, count);
    };
    m_runFormat = [](CPrintFormat& dialog) { dialog.exec(); };
    m_openFolder = [](const QString& dir) { QDesktopServices::openUrl(QUrl::fromLocalFile(dir)); };

    m_doc.particulars = m_input.particulars;
    m_doc.blankForm = m_input.blankForm;
    m_doc.blankPages = m_input.blankPages;
    m_doc.lines = PrintLines();
    m_doc.format = LoadPrintFormatForType(m_db, m_doc.particulars.typeName);
    UpdateCheckCode(m_db, programDir(), m_doc);

    buildToolbar();
    m_view = new CPrintView(body());
    // A positive session value for pixels per millimetre wins. Otherwise the value comes from the
    // logical DPI, for example 96 / 25.4 ≈ 3.78 px/mm.
    const double pxPerMm = Session().pixelsPerMm > 0 ? Session().pixelsPerMm : logicalDpiX() / 25.4;
    m_view->setPixelsPerMm(pxPerMm);
    bodyLayout()->addWidget(m_view, 1);
    // When the view moves to another page, m_nav and the page field follow it.
    connect(m_view, &CPrintView::currentPageChanged, this, [this](int page) {
        m_nav.setCurrent(page);
        m_pageField->setText(QString::number(page));
    });
    // relayout needs both the view and the page field, so it runs only after both exist and after
    // prepareFiles has loaded the pictures.
    prepareFiles();
    relayout();
    // toEditor is called with (0, 0) when the preview opens and with (1, 0) on the first close in
    // reject.
    if (m_input.toEditor)
        m_input.toEditor(0, 0);
}

void CPrintDlg::buildToolbar() {
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    // Makes a named tool button wired to a slot of this dialog. Buttons land in the bar in call
    // order.
    auto tool = [&](const char* name, const QString& text, const QString& tip, auto slot) {
        auto* b = new QToolButton(body());
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        b->setMinimumWidth(56);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };
    tool("printButton", QStringLiteral("打印"), QStringLiteral("打印"), &CPrintDlg::printPages);
    tool("exportButton", QStringLiteral("导出"), QStringLiteral("导出Word文档"),
         &CPrintDlg::exportDocument);
    m_zoom = new QComboBox(body());
    m_zoom->setObjectName("zoomList");
    m_zoom->addItems(ZoomChoices());
    m_zoom->setCurrentIndex(kDefaultZoomIndex);
    bar->addWidget(m_zoom);
    connect(m_zoom, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_view->setZoom(ZoomFactor(index)); });
    tool("formatButton", QStringLiteral("格式"), QStringLiteral("打印格式设置"),
         &CPrintDlg::openFormat);
    tool("firstButton", QStringLiteral("首页"), QStringLiteral("首页"), &CPrintDlg::firstPage);
    tool("previousButton", QStringLiteral("上一页"), QStringLiteral("上一页"),
         &CPrintDlg::previousPage);
    m_pageField = new QLineEdit(QStringLiteral("1"), body());
    m_pageField->setObjectName("pageField");
    m_pageField->setFixedWidth(60);
    m_pageField->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageField);
    connect(m_pageField, &QLineEdit::returnPressed, this, &CPrintDlg::goToTypedPage);
    tool("nextButton", QStringLiteral("下一页"), QStringLiteral("下一页"), &CPrintDlg::nextPage);
    tool("lastButton", QStringLiteral("末页"), QStringLiteral("末页"), &CPrintDlg::lastPage);

    // The capture controls show as the installation sets them up; "结束语"
    // always shows the closing statement.
    m_signatures = new CSignaturePanel(body(), m_db, m_doc.particulars, m_doc.blankForm);
    bar->addWidget(m_signatures);
    // The panel asks for the closing statement window, and reports changed images so the pictures
    // are reloaded.
    connect(m_signatures, &CSignaturePanel::closingStatementWanted, this,
            &CPrintDlg::showClosingStatement);
    connect(m_signatures, &CSignaturePanel::imagesChanged, this, &CPrintDlg::refreshSignatures);
    bar->addStretch();
    bodyLayout()->addLayout(bar);
}

void CPrintDlg::prepareFiles() {
    const PrintParticulars& p = m_doc.particulars;
    // A blank form gets no signature files or QR bitmap.
    if (m_doc.blankForm)
        return;
    // Images are restored into the program folder before the pictures are loaded from there.
    RestoreSignatureImages(m_db, p.recordId, programDir(), p.idNumber);
    m_doc.pictures = LoadSignaturePictures(programDir(), p.idNumber);
    // The QR bitmap is written only when the format's qr value is 1.
    if (m_doc.format.qr == 1)
        WriteQrBmp(QString::fromStdString(ProgramPath("2wm.bmp")), QrText(p));
}

void CPrintDlg::relayout() {
    m_view->setDocument(m_doc);
    // The page count comes from the view after each layout, since the layout decides how many
    // pages there are.
    m_nav.setPageCount(m_view->pageCount());
    m_nav.setCurrent(m_view->currentPage());
    m_pageField->setText(QString::number(m_nav.current()));
}

int CPrintDlg::pageCount() const {
    return m_view->pageCount();
}
QString CPrintDlg::pageFieldText() const {
    return m_pageField->text();
}

// Each navigation button moves m_nav first and then shows its page here. A non-empty message
// returned by the move is shown to the user.
void CPrintDlg::showCurrent(const QString& message) {
    m_view->showPage(m_nav.current());
    m_pageField->setText(QString::number(m_nav.current()));
    if (!message.isEmpty())
        Messages().show(this, message);
}

void CPrintDlg::firstPage() {
    showCurrent(m_nav.first());
}
void CPrintDlg::previousPage() {
    showCurrent(m_nav.previous());
}
void CPrintDlg::nextPage() {
    showCurrent(m_nav.next());
}
void CPrintDlg::lastPage() {
    showCurrent(m_nav.last());
}

void CPrintDlg::goToTypedPage() {
    // The field is rewritten with the current page even when the typed text is rejected, so it
    // never keeps a number that is not shown.
    if (m_nav.goTo(m_pageField->text()))
        m_view->showPage(m_nav.current());
    m_pageField->setText(QString::number(m_nav.current()));
}

void CPrintDlg::showClosingStatement() {
    // Made once as a child of the dialog; later calls only place, refresh and show it.
    if (!m_endText) {
        const PrintParticulars& p = m_doc.particulars;
        m_endText = new CEndTextDlg(this, m_db, p.name, ClosingDate(p.start));
    }
    // The view's top-left is mapped into dialog coordinates, because placeOver takes a rectangle
    // in the parent's coordinates.
    m_endText->placeOver(QRect(m_view->mapTo(this, QPoint(0, 0)), m_view->size()));
    // The statement is read again on every showing, so the latest stored one is drawn.
    m_endText->refresh();
    m_endText->show();
    m_endText->raise();
}

void CPrintDlg::refreshSignatures() {
    // A blank form has no signatures, so no pictures are loaded for it.
    if (!m_doc.blankForm)
        showSignatures(LoadSignaturePictures(programDir(), m_doc.particulars.idNumber));
}

void CPrintDlg::showSignatures(const SignaturePictures& pictures) {
    m_doc.pictures = pictures;
    relayout();
}

void CPrintDlg::openFormat() {
    CPrintFormat dialog(this, m_db, m_doc.particulars.typeName, m_input.toEditor);
    // The format is read again only after the runner returns, which by default is after exec has
    // ended the dialog.
    m_runFormat(dialog);
    PrintFormat start = PrintFormat::viewDefaults();
    start.isBlank = 1;
    m_doc.format = LoadPrintFormat(m_db, start);
    // The transcript is laid out again with the new format, so the preview
    // shows what printing now gives.
    if (!m_doc.blankForm && !m_input.text.isEmpty()) {
        const PrintFormat& f = m_doc.format;
        // The lines are built from the transcript text with the new format's font, blank setting,
        // indent and size, and then taken from PrintLines().
        BuildPrintLines(m_input.text, f.font, f.isBlank, f.indent, f.fontSize);
        m_doc.lines = PrintLines();
    }
    relayout();
}

PrintSystem& CPrintDlg::printSystem() {
    // An injected print system in m_printSystem is used as it is. Otherwise a CUPS one is made on
    // first use and kept.
    if (m_printSystem)
        return *m_printSystem;
    if (!m_cups)
        m_cups = MakeCupsPrintSystem();
    return *m_cups;
}

void CPrintDlg::printFailed(const QString& reason) {
    QString text = QString::fromUtf8(print_text::kPrinterFailed);
    if (!reason.isEmpty())
        text += u'\n' + reason;
    Messages().show(this, text, Prompt::Icon::Warning);
}

// "Print to file" chosen in the system's print dialog: the pages go to that
// file, and the user is told where.
void CPrintDlg::printToFile(const QString& fileName, int first, int last) {
    QString error;
    if (WritePdfPages(fileName, m_view->layoutModel(), first, last, &error))
        Messages().show(this, QString::fromUtf8(print_text::kPrintedToFile) + fileName);
    else
        Messages().show(this,
                        QString::fromUtf8(print_text::kExportFailed) + fileName + u'\n' + error,
                        Prompt::Icon::Warning);
}

void CPrintDlg::printPages() {
    const PrintParticulars& p = m_doc.particulars;
    // The pages print even when the record refused the pictures: the files
    // stay, and the user knows.
    storeSignatures();
    // A signature stored just now sealed a new version: its code goes on paper.
    if (UpdateCheckCode(m_db, programDir(), m_doc))
        relayout();
    // Without a printer the system's dialog would only offer a file.
    PrintSystem& system = printSystem();
    if (!system.hasPrinters()) {
        printFailed(QStringLiteral("没有可用的打印机。"));
        return;
    }
    const QString jobName = PrintJobName(p, m_doc.blankForm);
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(jobName);
    if (!m_choosePrinter(printer, pageCount()))
        return;
    // All pages pass first 0 and last -1. For the current page, both become its zero-based index:
    // page 3 gives 2 and 2.
    int first = 0, last = -1;
    if (printer.printRange() == QPrinter::CurrentPage)
        first = last = m_nav.current() - 1;
    // An output file name means printing to a file was picked in the dialog, so no printer is
    // involved.
    if (!printer.outputFileName().isEmpty()) {
        printToFile(printer.outputFileName(), first, last);
        return;
    }
    const QString name = printer.printerName();
    // A non-empty refusal for the chosen printer stops the job before anything is written.
    if (const QString why = system.refusal(name); !why.isEmpty()) {
        printFailed(why);
        return;
    }
    // The pages go to the printer as the PDF the export writes.
    QTemporaryDir spool;
    const QString pdf = spool.filePath(QStringLiteral("job.pdf"));
    QString error;
    // The temporary directory and the PDF in it are removed when spool goes out of scope, after
    // submit has returned.
    if (!spool.isValid() || !WritePdfPages(pdf, m_view->layoutModel(), first, last, &error)) {
        Messages().show(this, QString::fromUtf8(print_text::kPrintBroken), Prompt::Icon::Warning);
        return;
    }
    PrintJobOptions options;
    // A copy count below one is raised to one.
    options.copies = std::max(1, printer.copyCount());
    options.collate = printer.collateCopies();
    options.duplex = printer.duplex() != QPrinter::DuplexNone;
    // Only a positive result counts as submitted; anything else reports the error text.
    if (system.submit(name, pdf, jobName, options, &error) > 0)
        Messages().show(this, QString::fromUtf8(print_text::kPrintSubmitted));
    else
        printFailed(error);
}

bool CPrintDlg::exportTo(const QString& fileName) {
    QString error;
    // ExportKindOf picks the writer from the file name: a PDF name gets WritePdf, and anything
    // else gets WriteDocx.
    const bool ok = ExportKindOf(fileName) == ExportKind::Pdf
                        ? WritePdf(fileName, m_view->layoutModel(), &error)
                        : WriteDocx(fileName, m_view->layoutModel(), &error);
    if (!ok)
        Messages().show(this,
                        QString::fromUtf8(print_text::kExportFailed) + fileName + u'\n' + error,
                        Prompt::Icon::Warning);
    return ok;
}

void CPrintDlg::exportDocument() {
    const QString dir = QString::fromStdString(ProgramPath(print_text::kExportDir));
    // The export folder is created if missing, so the suggested path exists when the save dialog
    // opens.
    QDir().mkpath(dir);
    const QString suggested = dir + u'/' + ExportBaseName(m_doc.particulars, CurrentClock().now()) +
                              QStringLiteral(".docx");
    const QString chosen =
        Messages().saveFileName(this, QStringLiteral("导出Word文档"), suggested,
                                QStringLiteral("Word 文档 (*.docx);;PDF 文件 (*.pdf)"));
    if (chosen.isEmpty())
        return;
    // The file is written under the normalised name, and its folder is the one offered for
    // opening.
    const QString fileName = NormalisedExportName(chosen);
    if (!exportTo(fileName))
        return;
    const char* question = ExportKindOf(fileName) == ExportKind::Pdf
                               ? print_text::kPdfExportQuestion
                               : print_text::kExportQuestion;
    if (Messages().yesNo(this, QString::fromUtf8(question)))
        m_openFolder(QFileInfo(fileName).absolutePath());
}

void CPrintDlg::keyPressEvent(QKeyEvent* event) {
    // Esc does not close the preview; only the close button does.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    FramedDialog::keyPressEvent(event);
}

bool CPrintDlg::storeSignatures() {
    const PrintParticulars& p = m_doc.particulars;
    QString error;
    // Returns false after telling the user, so reject keeps the local files when the record did
    // not take them.
    if (StoreSignatureImages(m_db, p.recordId, programDir(), p.idNumber, &error))
        return true;
    Messages().show(this,
                    QString::fromUtf8(signature_text::kStoreFailed) + programDir() + u'\n' + error,
                    Prompt::Icon::Warning);
    return false;
}

void CPrintDlg::reject() {
    // m_closed makes the store-and-delete step run only once, even when reject is called again.
    if (!m_closed) {
        m_closed = true;
        if (m_input.toEditor)
            m_input.toEditor(1, 0);
        // The files go only once the record holds them.
        if (storeSignatures())
            DeleteSignatureImages(programDir(), m_doc.particulars.idNumber);
    }
    FramedDialog::reject();
}
