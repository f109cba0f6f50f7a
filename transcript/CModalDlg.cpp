/*
 * Manages the question templates kept by TemplateStore: a tree of groups and their templates on
 * the left, and the selected template's text on the right, coloured by kind of line and ruled.
 * Selecting a template loads its text and records its group and name, which "保存" and "删除" then act
 * on; selecting a group clears the name. In Choose mode, a double click or "加载" returns the
 * template as shown, unsaved edits included, through m_picked and accepts. The name prompt and the
 * opening of the shared-templates page go through callables set in the constructor.
 */
#include "transcript/CModalDlg.h"

#include "app/AppContext.h"
#include "net/ServerConventions.h"
#include "transcript/Keywords.h"
#include "transcript/TextRules.h"
#include "transcript/TranscriptTextEdit.h"
#include "ui/CInputDlg.h"
#include "ui/Prompt.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// An index into textrules::TextSizes(): the size selected when the window opens.
constexpr int kDefaultSize = 1; // "五号"
// The template text is shown one and a half times its nominal size
// (30 twentieths of a point per point).
constexpr double kScreenScale = 30.0 / 20.0;

// Colours the template's lines: answers (and lines with options) dark blue,
// questions dark red, other lines as the line above. The block state carries
// the kind, so an edit re-colours only what it changes.
class TemplateHighlighter : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    void setColouring(bool on) {
        m_colouring = on;
        // rehighlight() runs every block again, since the switch changes the colour of all lines.
        rehighlight();
    }

protected:
    void highlightBlock(const QString& text) override {
        // previousBlockState() is -1 for the first block, so the first line is judged as if a
        // question stood above it.
        const TemplateLine above =
            previousBlockState() == 1 ? TemplateLine::Answer : TemplateLine::Question;
        const TemplateLine kind = TemplateLineOf(text, above);
        // Storing the kind lets QSyntaxHighlighter go on to the next block only when this block's
        // state changed.
        setCurrentBlockState(kind == TemplateLine::Answer ? 1 : 0);
        QColor colour = Qt::black;
        // With colouring off every line is black, but the block states are still kept.
        if (m_colouring)
            colour = kind == TemplateLine::Answer ? QColor(0, 0, 128) : QColor(128, 0, 0);
        setFormat(0, int(text.size()), colour);
    }

private:
    bool m_colouring = true;
};

} // namespace

// The template text area: plain text, ruled lines, and a small menu on the
// release of the right button.
class TemplateTextEdit : public QTextEdit {
public:
    explicit TemplateTextEdit(QWidget* parent) : QTextEdit(parent) {
        setAcceptRichText(false);
        // The default context menu is suppressed; releasing the right button opens editMenu()
        // instead.
        setContextMenuPolicy(Qt::PreventContextMenu);
        m_highlighter = new TemplateHighlighter(document());
    }

    TemplateHighlighter* highlighter() const { return m_highlighter; }
    void setRuledLines(bool on) {
        m_ruled = on;
        viewport()->update();
    }

    // Returned owned, so the caller's exec() runs it and the menu is deleted when the temporary
    // ends.
    std::unique_ptr<QMenu> editMenu() {
        auto menu = std::make_unique<QMenu>(this);
        menu->addAction(QStringLiteral("复制"), this,
                        [this] { QGuiApplication::clipboard()->setText(selectedPlainText()); });
        menu->addAction(QStringLiteral("粘贴"), this, [this] {
            const QString text = QGuiApplication::clipboard()->text();
            // An empty clipboard leaves the text untouched.
            if (!text.isEmpty())
                insertPlainText(text);
        });
        menu->addAction(QStringLiteral("剪切"), this, [this] {
            QGuiApplication::clipboard()->setText(selectedPlainText());
            textCursor().removeSelectedText();
        });
        return menu;
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::RightButton) {
            // The release is consumed here and never reaches QTextEdit.
            editMenu()->exec(event->globalPosition().toPoint());
            return;
        }
        QTextEdit::mouseReleaseEvent(event);
    }

    void paintEvent(QPaintEvent* event) override {
        // The lines are drawn after the text, over it.
        QTextEdit::paintEvent(event);
        if (m_ruled)
            PaintRuledLines(*this);
    }

private:
    QString selectedPlainText() const {
        // selectedText() puts U+2029 between paragraphs; these become newlines.
        return textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }

    TemplateHighlighter* m_highlighter = nullptr;
    bool m_ruled = true;
};

CModalDlg::CModalDlg(Database& db, ModalMode mode, QWidget* parent)
    : FramedDialog(parent, AllPieces), m_db(db), m_mode(mode) {
    setObjectName("CModalDlg");
    setTitleText(QStringLiteral("模板管理"));
    // addTemplate() and load() call these members only when they are set.
    m_askName = [](QWidget* owner) {
        return CInputDlg::ask(owner, QStringLiteral("添加模板"), QStringLiteral("模板名称："));
    };
    m_openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    auto* left = new QWidget(body());
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* hint = new QLabel(QStringLiteral("双击选中并套用该模板"), left);
    hint->setObjectName("treeHint");
    m_tree = new QTreeWidget(left);
    m_tree->setObjectName("templateTree");
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    leftLayout->addWidget(hint);
    leftLayout->addWidget(m_tree, 1);
    left->setFixedWidth(240);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(10);
    columns->addWidget(left);
    columns->addWidget(makeTextPanel(body()), 1);
    QVBoxLayout* layout = bodyLayout();
    layout->setSpacing(10);
    layout->addLayout(columns, 1);
    layout->addWidget(makeButtonRow(body()));

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { onCurrentItemChanged(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { pickItem(item); });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QTreeWidgetItem* item = m_tree->itemAt(pos);
        if (!item)
            return;
        // The item under the pointer becomes current first, so the menu's actions work on it:
        // addTemplate() reads the current item, and deleteTemplate() reads the name that
        // onCurrentItemChanged() stored. Right-clicking empty space shows no menu.
        m_tree->setCurrentItem(item);
        if (auto menu = treeMenu(item))
            menu->exec(m_tree->viewport()->mapToGlobal(pos));
    });

    resize(960, 640);
    // applyFormat() needs m_sizes and m_colours, which makeTextPanel() created above.
    buildTree();
    applyFormat();
}

CModalDlg::~CModalDlg() = default;

void CModalDlg::RunManager(QWidget* parent) {
    // A database object of its own, from the system connection, for this run; Manage mode keeps
    // "加载" hidden.
    Database db(SystemDb());
    CModalDlg dlg(db, ModalMode::Manage, parent);
    dlg.exec();
}

QWidget* CModalDlg::makeTextPanel(QWidget* parent) {
    auto* panel = new QWidget(parent);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* tools = new QHBoxLayout;
    auto* sizeLabel = new QLabel(QStringLiteral("字体大小"), panel);
    m_sizes = new QComboBox(panel);
    m_sizes->setObjectName("sizeList");
    for (const textrules::TextSize& size : textrules::TextSizes())
        m_sizes->addItem(size.name);
    // The default size is selected before the signal is connected, so no applyFormat() runs yet.
    m_sizes->setCurrentIndex(kDefaultSize);
    sizeLabel->setBuddy(m_sizes);
    m_colours = new QCheckBox(QStringLiteral("颜色区分"), panel);
    m_colours->setObjectName("colourBox");
    m_colours->setChecked(true);
    m_ruled = new QCheckBox(QStringLiteral("下划线"), panel);
    m_ruled->setObjectName("ruledBox");
    m_ruled->setChecked(true);
    tools->addWidget(sizeLabel);
    tools->addWidget(m_sizes);
    tools->addSpacing(16);
    tools->addWidget(m_colours);
    tools->addWidget(m_ruled);
    tools->addStretch();

    m_text = new TemplateTextEdit(panel);
    m_text->setObjectName("templateText");
    layout->addLayout(tools);
    layout->addWidget(m_text, 1);

    connect(m_sizes, &QComboBox::currentIndexChanged, this, [this] { applyFormat(); });
    // clicked fires only for the user's click, not for setChecked() from code.
    connect(m_colours, &QCheckBox::clicked, this, [this] { applyFormat(); });
    // Ruling needs only a repaint, not a new font, so it goes straight to the text area.
    connect(m_ruled, &QCheckBox::toggled, m_text, &TemplateTextEdit::setRuledLines);
    return panel;
}

QWidget* CModalDlg::makeButtonRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto makeButton = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, row);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
        layout->addWidget(b);
        return b;
    };
    connect(makeButton("helpButton", QStringLiteral("自动填写说明")), &QPushButton::clicked, this,
            &CModalDlg::showKeywordHelp);
    layout->addStretch();
    connect(makeButton("saveButton", QStringLiteral("保存")), &QPushButton::clicked, this,
            &CModalDlg::saveTemplate);
    m_loadButton = makeButton("loadButton", QStringLiteral("加载"));
    // Only a chooser returns a template, so only it shows "加载".
    m_loadButton->setVisible(m_mode == ModalMode::Choose);
    connect(m_loadButton, &QPushButton::clicked, this, &CModalDlg::load);
    connect(makeButton("exitButton", QStringLiteral("退出")), &QPushButton::clicked, this,
            &QDialog::reject);
    return row;
}

QTextEdit* CModalDlg::textArea() const {
    return m_text;
}

void CModalDlg::buildTree() {
    // Rebuilding moves the current item; that must not load or forget anything.
    QSignalBlocker block(m_tree);
    m_tree->clear();
    for (const TemplateGroup& group : m_store.groups()) {
        auto* groupItem = new QTreeWidgetItem(m_tree, QStringList{group.name});
        for (const QString& name : group.templates)
            new QTreeWidgetItem(groupItem, QStringList{name});
    }
    m_tree->expandAll();
    // No item is current afterwards, yet m_name, m_group and the text keep their values because
    // the signal was blocked; callers set or clear them.
    m_tree->setCurrentItem(nullptr);
}

// Matches on the texts shown. An empty name returns the group item itself; otherwise the first
// child whose text equals the name is returned, and nullptr when either the group or the name is
// absent.
QTreeWidgetItem* CModalDlg::findItem(const QString& group, const QString& name) const {
    for (int g = 0; g < m_tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* groupItem = m_tree->topLevelItem(g);
        if (groupItem->text(0) != group)
            continue;
        if (name.isEmpty())
            return groupItem;
        for (int t = 0; t < groupItem->childCount(); ++t)
            if (groupItem->child(t)->text(0) == name)
                return groupItem->child(t);
    }
    return nullptr;
}

void CModalDlg::selectTemplate(const QString& group, const QString& name) {
    // Making the item current fires currentItemChanged, so the template's text is loaded too.
    if (QTreeWidgetItem* item = findItem(group, name))
        m_tree->setCurrentItem(item);
}

void CModalDlg::onCurrentItemChanged(QTreeWidgetItem* item) {
    m_text->clear();
    // A group shows nothing and leaves no template selected, so "保存" cannot
    // write into a template that is no longer on screen.
    m_name.clear();
    m_group.clear();
    // For a null item (the tree cleared) or a group, the text stays empty; a group keeps only its
    // own name, and the template name stays empty.
    if (!item || !item->parent()) {
        if (item)
            m_group = item->text(0);
        return;
    }
    m_name = item->text(0);
    m_group = item->parent()->text(0);
    // The content read for the group and name just stored replaces the text.
    m_text->setPlainText(m_store.read(m_group, m_name).content);
    applyFormat();
}

void CModalDlg::applyFormat() {
    const auto& sizes = textrules::TextSizes();
    // The index is clamped into the size list, so an unset combo box (-1) uses the first size.
    const int index = std::clamp(m_sizes->currentIndex(), 0, int(sizes.size()) - 1);
    QFont font(textrules::kDefaultFace);
    font.setPointSizeF(sizes[size_t(index)].points * kScreenScale);
    m_text->document()->setDefaultFont(font);
    m_text->highlighter()->setColouring(m_colours->isChecked());
}

void CModalDlg::showOutcome(const Outcome& out) {
    // Each message gets its own box; in a failed outcome all of them show as warnings.
    for (const QString& text : out.messages)
        Messages().show(this, text, out.failed ? Prompt::Icon::Warning : Prompt::Icon::Information);
}

std::unique_ptr<QMenu> CModalDlg::treeMenu(QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    if (!item->parent()) {
        menu->addAction(QStringLiteral("添加"), this, &CModalDlg::addTemplate);
    } else {
        menu->addAction(QStringLiteral("删除"), this, &CModalDlg::deleteTemplate);
        // Sharing is offered by the record server's page; the item itself does nothing.
        menu->addAction(QStringLiteral("共享"));
    }
    return menu;
}

void CModalDlg::addTemplate() {
    QTreeWidgetItem* item = m_tree->currentItem();
    // Only a group can take a new template; with a template item or nothing selected, this does
    // nothing.
    if (!item || item->parent())
        return;
    const QString group = item->text(0);
    const QString name = m_askName ? m_askName(this) : QString();
    // An empty name, including a cancelled prompt, adds nothing.
    if (name.isEmpty())
        return;
    const Outcome out = m_store.add(group, name);
    showOutcome(out);
    // The tree is rebuilt only when the store changed; the new template is then selected, which
    // loads its text.
    if (out.changed) {
        buildTree();
        selectTemplate(group, name);
    }
}

void CModalDlg::deleteTemplate() {
    if (m_name.isEmpty())
        return;
    // Some names are refused before any question is asked; the refusal text comes from the store.
    if (const QString refusal = TemplateStore::deleteRefusal(m_name); !refusal.isEmpty()) {
        Messages().show(this, refusal, Prompt::Icon::Warning);
        return;
    }
    if (!Messages().okCancel(this, TemplateStore::deleteQuestion()))
        return;
    const Outcome out = m_store.remove(m_group, m_name);
    showOutcome(out);
    // The state is cleared by hand because the blocked signals during the rebuild leave it
    // untouched; "保存" then has no template to write into.
    if (out.changed) {
        m_text->clear();
        m_name.clear();
        m_group.clear();
        buildTree();
    }
}

void CModalDlg::saveTemplate() {
    // Writes to whatever group and name are held, which after the help text or a group click
    // includes an empty name; the outcome's messages report the result.
    showOutcome(m_store.save(m_group, m_name, m_text->toPlainText()));
}

void CModalDlg::showKeywordHelp() {
    // The help text replaces what the area showed; the group is kept.
    m_text->setPlainText(KeywordHelpText());
    applyFormat();
    // The help text is not a template: "保存" must not write it anywhere.
    m_name.clear();
}

void CModalDlg::pickItem(QTreeWidgetItem* item) {
    if (!item || !item->parent())
        return;
    // The item becomes current, which loads its stored text, unless it already was current; in
    // that case the edits on screen are kept.
    if (m_tree->currentItem() != item)
        m_tree->setCurrentItem(item);
    // The text comes from the area, not the store, so unsaved edits of the current template go
    // with the pick.
    m_picked = PickedTemplate{item->parent()->text(0), item->text(0), m_text->toPlainText()};
    accept();
}

QUrl CModalDlg::sharedTemplatesUrl() {
    const std::string url = ReadServerSettings(ProgramDir()).url("/jyx_template");
    // An empty server URL gives an empty QUrl, which load() treats as no server having been set
    // up.
    return url.empty() ? QUrl() : QUrl(QString::fromStdString(url));
}

void CModalDlg::load() {
    QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return;
    // Any item whose text contains "共享模板", group or template, opens the shared-templates page
    // instead of loading.
    if (item->text(0).contains(QStringLiteral("共享模板"))) {
        const QUrl url = sharedTemplatesUrl();
        if (url.isEmpty())
            Messages().show(this, QStringLiteral("没有设置记录服务器地址！"),
                            Prompt::Icon::Warning);
        else if (m_openUrl)
            m_openUrl(url);
        return;
    }
    // pickItem() ignores group items, so "加载" on a group does nothing.
    pickItem(item);
}
