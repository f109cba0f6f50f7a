/*
 * Searches the law files in one folder for a passage text or an article number, and shows the
 * passages of each law that matched. The list of files is read once, at construction. search()
 * checks the input, copies what the worker needs and runs law::SearchLaws on a thread of its own.
 * That thread posts its progress, and finally finishSearch(), back to the GUI thread. Choosing a
 * law in the result list calls showResult(), which shows that law's passages and colours the
 * content field's text red; the result view's menu copies a selection, or copies it and signals
 * the editor to paste it.
 */
#include "transcript/CLawDlg.h"

#include "ui/Prompt.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <utility>

namespace {
// "宋体", 264 twips (13.2 points), the default of both text areas.
QFont DefaultLawFont() {
    QFont font(QStringLiteral("宋体"));
    // 264 twentieths of a point: 264 / 20.0 gives 13.2 points.
    font.setPointSizeF(264 / 20.0);
    return font;
}
} // namespace

CLawDlg::CLawDlg(QWidget* parent, const QString& lawFolder)
    : FramedDialog(parent, AllPieces), m_folder(lawFolder), m_laws(law::ListLawFiles(lawFolder)) {
    setObjectName("CLawDlg");
    setTitleText(QStringLiteral("法规查询"));
    buildControls();
    // Must run after buildControls(), because it sets and shows the controls built there; the
    // window opens in content mode with the text field focused.
    setMode(law::Mode::Content);
    resize(900, 640);
}

CLawDlg::~CLawDlg() {
    // Cancels and joins a running search in the destructor body, before the members the thread
    // reads (the cancel flag, the dialog itself) are destroyed.
    stopWorker();
}

void CLawDlg::RunModal(QWidget* parent, const QString& lawFolder) {
    // A fresh window each time, with its own empty cache; its destructor waits for any search
    // still running when exec() returns.
    CLawDlg dialog(parent, lawFolder);
    dialog.exec();
}

void CLawDlg::buildControls() {
    auto* form = new QWidget(body());
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);

    m_lawNames = new QComboBox(form);
    m_lawNames->setObjectName("lawNames");
    // The all-laws entry is index 0 and the file names follow in m_laws order; the selected text
    // is what the search receives as the chosen law.
    m_lawNames->addItem(QString::fromUtf8(law::kAllLaws));
    for (const law::LawFile& file : m_laws)
        m_lawNames->addItem(file.name);
    auto* nameLabel = new QLabel(QStringLiteral("法规名称："), form);
    nameLabel->setBuddy(m_lawNames);

    m_byContent = new QRadioButton(QStringLiteral("按条文内容查询"), form);
    m_byContent->setObjectName("byContent");
    m_byArticle = new QRadioButton(QStringLiteral("按条款号查询"), form);
    m_byArticle->setObjectName("byArticle");
    // Only the button being switched on acts, so one click runs setMode() once rather than once
    // per button.
    connect(m_byContent, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setMode(law::Mode::Content);
    });
    connect(m_byArticle, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setMode(law::Mode::Article);
    });

    m_content = new QLineEdit(form);
    m_content->setObjectName("contentEdit");
    m_contentLabel = new QLabel(QStringLiteral("条文内容："), form);
    m_contentLabel->setBuddy(m_content);

    m_articleRow = new QWidget(form);
    auto* articleLayout = new QHBoxLayout(m_articleRow);
    articleLayout->setContentsMargins(0, 0, 0, 0);
    m_article = new QLineEdit(m_articleRow);
    m_article->setObjectName("articleEdit");
    m_article->setMaximumWidth(90);
    auto* hint = new QLabel(QStringLiteral("请输入阿拉伯数字"), m_articleRow);
    hint->setStyleSheet(QStringLiteral("color: red; background: rgb(220,220,220); padding: 2px;"));
    articleLayout->addWidget(new QLabel(QStringLiteral("第"), m_articleRow));
    articleLayout->addWidget(m_article);
    articleLayout->addWidget(new QLabel(QStringLiteral("条"), m_articleRow));
    articleLayout->addWidget(hint);
    articleLayout->addStretch();

    m_searchButton = new QPushButton(QStringLiteral("查询（R)"), form);
    m_searchButton->setObjectName("searchButton");
    // As the default button it makes Enter in either field start the search, as Alt+R does.
    m_searchButton->setDefault(true);
    m_searchButton->setShortcut(QKeySequence(QStringLiteral("Alt+R")));
    connect(m_searchButton, &QPushButton::clicked, this, &CLawDlg::search);

    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(m_lawNames, 0, 1);
    grid->addWidget(m_byContent, 0, 2);
    grid->addWidget(m_byArticle, 0, 3);
    grid->addWidget(m_contentLabel, 1, 0);
    // The text field and the article row share the same cell; setMode() shows one and hides the
    // other.
    grid->addWidget(m_content, 1, 1, 1, 3);
    grid->addWidget(m_articleRow, 1, 1, 1, 3);
    grid->addWidget(m_searchButton, 1, 4);
    grid->setColumnStretch(1, 1);

    m_progress = new QProgressBar(body());
    m_progress->setObjectName("searchProgress");
    // %v/%m shows laws done over the total, for example 3/12.
    m_progress->setFormat(QStringLiteral("正在查询 %v/%m"));
    m_progress->hide();

    auto* results = new QWidget(body());
    auto* resultLayout = new QHBoxLayout(results);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    auto* listColumn = new QVBoxLayout;
    m_listLabel = new QLabel(QStringLiteral("查询有结果的法规："), results);
    m_list = new QListWidget(results);
    m_list->setObjectName("lawList");
    m_listLabel->setBuddy(m_list);
    listColumn->addWidget(m_listLabel);
    listColumn->addWidget(m_list, 1);
    // The list and its label stay hidden until the first search.
    m_listLabel->hide();
    m_list->hide();
    connect(m_list, &QListWidget::currentRowChanged, this, &CLawDlg::showResult);

    m_result = new QTextEdit(results);
    m_result->setObjectName("resultText");
    m_result->setReadOnly(true);
    m_result->setFont(DefaultLawFont());
    m_result->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_result, &QTextEdit::customContextMenuRequested, this, &CLawDlg::showResultMenu);
    resultLayout->addLayout(listColumn, 1);
    resultLayout->addWidget(m_result, 3);

    bodyLayout()->addWidget(form);
    bodyLayout()->addWidget(m_progress);
    bodyLayout()->addWidget(results, 1);
    setTabOrder(m_lawNames, m_byContent);
    setTabOrder(m_byContent, m_byArticle);
    setTabOrder(m_byArticle, m_content);
    setTabOrder(m_content, m_article);
    setTabOrder(m_article, m_searchButton);
}

void CLawDlg::setMode(law::Mode mode) {
    const bool content = mode == law::Mode::Content;
    // Blocked so that setChecked() does not fire toggled and re-enter this method through the
    // lambdas.
    QSignalBlocker a(m_byContent), b(m_byArticle);
    m_byContent->setChecked(content);
    m_byArticle->setChecked(!content);
    m_contentLabel->setVisible(content);
    m_content->setVisible(content);
    m_articleRow->setVisible(!content);
    (content ? m_content : m_article)->setFocus();
}

void CLawDlg::search() {
    if (m_worker)
        return; // one search at a time; the button is disabled meanwhile
    // The previous passages go even when the input is then refused or empty.
    m_result->clear();
    const law::Mode mode = m_byContent->isChecked() ? law::Mode::Content : law::Mode::Article;
    const law::SearchText text = law::BuildSearchText(
        mode, mode == law::Mode::Content ? m_content->text() : m_article->text());
    // An empty input ends silently; any other refusal shows the message BuildSearchText produced.
    if (text.status == law::SearchText::Status::Empty)
        return;
    if (text.status != law::SearchText::Status::Ok) {
        Messages().show(this, text.message, Prompt::Icon::Warning);
        return;
    }
    m_listLabel->show();
    m_list->show();
    {
        // Blocked so that clearing does not emit currentRowChanged and run showResult() against
        // the old results.
        QSignalBlocker block(m_list);
        m_list->clear();
    }
    m_results.clear();
    m_searchButton->setEnabled(false);
    // The maximum starts at the number of law files and is replaced by whatever total the worker
    // reports.
    m_progress->setRange(0, static_cast<int>(m_laws.size()));
    m_progress->setValue(0);
    // With no law files there is nothing to count, so the bar stays hidden.
    m_progress->setVisible(!m_laws.empty());
    // stopWorker() leaves the flag set, so it must be cleared here or the new search would be
    // cancelled from the start.
    m_cancel = false;

    // Reading and searching the law files runs off the GUI thread; progress
    // and results come back as queued calls, dropped if the window is gone.
    m_worker = std::make_unique<std::thread>([this, laws = m_laws, searchText = text.text,
                                              chosen = m_lawNames->currentText(), cache = m_cache] {
        // Called on the worker thread; the widget changes are posted to the GUI thread instead of
        // being made here.
        auto progress = [this](int done, int total) {
            QMetaObject::invokeMethod(
                this,
                [this, done, total] {
                    m_progress->setMaximum(total);
                    m_progress->setValue(done);
                },
                Qt::QueuedConnection);
        };
        // A search that fails (out of memory, say) ends without results; an
        // exception must not leave the thread.
        std::vector<law::LawResult> results;
        try {
            // The laws, search text, chosen name and cache are copies the thread owns; the cancel
            // flag goes by address, so stopWorker() can set it while the search runs.
            results = law::SearchLaws(laws, searchText, chosen, progress, &m_cancel, cache.get());
        } catch (...) {
        }
        // The thread's last act, so when finishSearch() joins it, the join only waits for the
        // lambda to return.
        QMetaObject::invokeMethod(
            this,
            [this, results = std::move(results)]() mutable { finishSearch(std::move(results)); },
            Qt::QueuedConnection);
    });
}

void CLawDlg::finishSearch(std::vector<law::LawResult> results) {
    // Joins and releases the finished thread, so searching() is false and a new search may start.
    stopWorker();
    m_results = std::move(results);
    {
        QSignalBlocker block(m_list);
        // The names keep the order of the results, so a list row indexes m_results directly.
        for (const law::LawResult& r : m_results)
            m_list->addItem(r.name);
        m_list->setCurrentRow(-1); // the officer picks the law to show
    }
    m_progress->hide();
    m_searchButton->setEnabled(true);
    // Sent for every finished search, including one with no results.
    emit searchFinished();
}

void CLawDlg::stopWorker() {
    if (!m_worker)
        return;
    // Set before the join, so a search still running is asked to stop rather than waited on to the
    // end.
    m_cancel = true;
    if (m_worker->joinable())
        m_worker->join();
    m_worker.reset();
}

void CLawDlg::showResult(int row) {
    // Covers the -1 of a cleared or unselected list and any row past the results.
    if (row < 0 || row >= static_cast<int>(m_results.size()))
        return;
    m_result->setPlainText(m_results[static_cast<std::size_t>(row)].passages);
    // Colours each occurrence of the content field's text in the passages just shown.
    highlight(m_content->text());
}

void CLawDlg::highlight(const QString& text) {
    if (text.isEmpty())
        return;
    QTextDocument* doc = m_result->document();
    QTextCharFormat red;
    red.setForeground(Qt::red);
    // Each find starts after the previous match, so the loop ends when no later occurrence is
    // left; QTextDocument::find with no flags ignores case.
    for (QTextCursor found = doc->find(text); !found.isNull(); found = doc->find(text, found))
        found.mergeCharFormat(red);
}

void CLawDlg::showResultMenu(const QPoint& pos) {
    // On the stack: exec() blocks until a choice is made, and the menu is deleted when this method
    // returns.
    QMenu menu(this);
    connect(menu.addAction(QStringLiteral("复制")), &QAction::triggered, this,
            &CLawDlg::copySelection);
    connect(menu.addAction(QStringLiteral("复制并插入到笔录")), &QAction::triggered, this,
            &CLawDlg::copyAndInsert);
    menu.exec(m_result->viewport()->mapToGlobal(pos));
}

void CLawDlg::copySelection() {
    const QString selected =
        m_result->textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n');
    // An empty selection leaves the clipboard as it was.
    if (!selected.isEmpty())
        QApplication::clipboard()->setText(selected);
}

void CLawDlg::copyAndInsert() {
    copySelection();
    m_insertRequested = true;
    emit insertRequested();
    // A modal run (RunModal) ends here; the editor's modeless window is only hidden, so it keeps
    // its results for the next showing.
    if (isModal())
        accept();
    else
        hide();
}

bool CLawDlg::takeInsertRequest() {
    // Returns the flag and clears it in one step: two calls after one request give true, then
    // false.
    return std::exchange(m_insertRequested, false);
}
