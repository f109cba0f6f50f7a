/*
 * Shows one record's family members in an editable grid and saves them through FamilyStore. The
 * constructor builds the columns from kColumns and the Column enum, then loads the rows with
 * fill(). A click stores its row in m_row, and onDelete later acts on that row. A single click on
 * the relation column opens RelationDelegate's combo box at once. A double click on the card
 * column starts readCardInto, which reads an ID card on a worker and fills that row's name, ID
 * number, address and age when the result arrives; m_reading allows only one read at a time per
 * dialog.
 */
#include "devices/CFamilyDlg.h"

#include "app/Clock.h"
#include "net/Worker.h"
#include "ui/Prompt.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Header text and starting pixel width of one grid column.
struct ColumnSpec {
    const char* header;
    int width;
};
// Indexed by the Column enum, so entries must keep its order; the ColumnCount bound makes an extra
// entry a compile error.
constexpr ColumnSpec kColumns[CFamilyDlg::ColumnCount] = {
    {"读卡", 45}, {"通知", 60},  {"姓名", 100}, {"身份证", 180}, {"关系", 100},
    {"年龄", 60}, {"电话", 100}, {"单位", 150}, {"住址", 250},
};

// The relationship cell edits through a drop-down of the fixed relations.
class RelationDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // A new combo box for each edit, parented to the view's editor parent, listing
    // FamilyRelations() in their given order.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setObjectName("relationBox");
        box->addItems(FamilyRelations());
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        const QString text = index.data().toString();
        // Without this, a non-empty relation that is not in the list would have no entry to
        // select.
        if (!text.isEmpty() && box->findText(text) < 0)
            box->addItem(text); // a relation stored by hand stays selectable
        // An empty cell usually has no match, and max() then selects index 0, the first relation;
        // committing the edit writes that relation into the cell.
        box->setCurrentIndex(std::max(0, box->findText(text)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // Stores the visible text, not an index, so a hand-stored relation added in setEditorData
        // survives a commit.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }
};

} // namespace

// m_store is built from m_db; that works only because m_db is declared before m_store, so it is
// constructed first.
CFamilyDlg::CFamilyDlg(QString recordId, QPoint position, QWidget* parent,
                       CDBConnection& connection, CardDevice& device)
    : FramedDialog(parent, AllPieces), m_recordId(std::move(recordId)), m_position(position),
      m_db(connection), m_store(m_db), m_device(device) {
    setObjectName("CFamilyDlg");
    setTitleText(QStringLiteral("主要家庭成员"));
    setWindowFlag(Qt::WindowStaysOnTopHint);

    // Starts with no rows; fill() adds them at the end of the constructor.
    m_grid = new QTableWidget(0, ColumnCount, body());
    m_grid->setObjectName("familyGrid");
    QStringList headers;
    for (const ColumnSpec& c : kColumns)
        headers << QString::fromUtf8(c.header);
    m_grid->setHorizontalHeaderLabels(headers);
    for (int i = 0; i < ColumnCount; ++i)
        m_grid->setColumnWidth(i, kColumns[i].width);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // With AnyKeyPressed, typing into a selected cell starts editing it straight away.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    // The delegate is parented to the grid, which deletes it.
    m_grid->setItemDelegateForColumn(Relation, new RelationDelegate(m_grid));
    connect(m_grid, &QTableWidget::cellClicked, this, &CFamilyDlg::onCellClicked);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &CFamilyDlg::onCellDoubleClicked);

    auto* buttons = new QWidget(body());
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    // setAutoDefault(false) keeps Enter, pressed while editing the grid, from clicking one of
    // these buttons.
    auto makeButton = [&](const char* name, const QString& text, auto slot) {
        auto* b = new QPushButton(text, buttons);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    makeButton("addButton", QStringLiteral("增加"), &CFamilyDlg::onAdd);
    makeButton("deleteButton", QStringLiteral("删除"), &CFamilyDlg::onDelete);
    makeButton("saveButton", QStringLiteral("保存"), &CFamilyDlg::onSave);
    // The exit button only rejects the dialog and does not save, so unsaved edits are dropped.
    makeButton("exitButton", QStringLiteral("退出"), &QDialog::reject);

    QVBoxLayout* layout = bodyLayout();
    layout->setSpacing(10);
    layout->addWidget(m_grid, 1);
    layout->addWidget(buttons);
    resize(1090, 420);
    fill();
}

// Moves to m_position on the first show only; later shows keep wherever the window has been moved
// to.
void CFamilyDlg::showEvent(QShowEvent* event) {
    if (!m_placed) {
        m_placed = true;
        move(m_position);
    }
    FramedDialog::showEvent(event);
}

// Clears the grid, then adds one row per stored member in load order, filling each new last row.
void CFamilyDlg::fill() {
    const std::vector<FamilyMember> members = m_store.load(m_recordId);
    m_grid->setRowCount(0);
    for (const FamilyMember& m : members) {
        addRow();
        setMember(m_grid->rowCount() - 1, m);
    }
    // Leaves one blank row to type into when the record has no members.
    if (members.empty())
        addRow();
}

// Gives every column an item, so cell(), setCell() and memberAt() always find one in rows built
// here. The card cell can only be selected and the notify cell only checked; neither of them holds
// editable text.
void CFamilyDlg::addRow() {
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    auto* card = new QTableWidgetItem(QStringLiteral("读卡"));
    card->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable); // never edited
    card->setTextAlignment(Qt::AlignCenter);
    card->setForeground(kFrameBlue);
    card->setToolTip(QStringLiteral("双击读取身份证"));
    m_grid->setItem(row, ReadCard, card);
    auto* notify = new QTableWidgetItem;
    notify->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    notify->setCheckState(Qt::Unchecked);
    m_grid->setItem(row, Notify, notify);
    for (int c = Name; c < ColumnCount; ++c)
        m_grid->setItem(row, c, new QTableWidgetItem);
}

// Returns an empty string for a cell that has no item.
QString CFamilyDlg::cell(int row, int column) const {
    const QTableWidgetItem* item = m_grid->item(row, column);
    return item ? item->text() : QString();
}

// Creates the item when it is missing, so it also works on rows that were not built by addRow.
void CFamilyDlg::setCell(int row, int column, const QString& text) {
    if (QTableWidgetItem* item = m_grid->item(row, column))
        item->setText(text);
    else
        m_grid->setItem(row, column, new QTableWidgetItem(text));
}

// notify is true only when the Notify item exists and is checked. Every other field, age included,
// is copied as the cell's text.
FamilyMember CFamilyDlg::memberAt(int row) const {
    FamilyMember m;
    const QTableWidgetItem* notify = m_grid->item(row, Notify);
    m.notify = notify && notify->checkState() == Qt::Checked;
    m.name = cell(row, Name);
    m.idNumber = cell(row, IdNumber);
    m.relation = cell(row, Relation);
    m.age = cell(row, Age);
    m.telephone = cell(row, Telephone);
    m.unit = cell(row, Unit);
    m.address = cell(row, Address);
    return m;
}

void CFamilyDlg::setMember(int row, const FamilyMember& m) {
    if (QTableWidgetItem* notify = m_grid->item(row, Notify))
        notify->setCheckState(m.notify ? Qt::Checked : Qt::Unchecked);
    setCell(row, Name, m.name);
    setCell(row, IdNumber, m.idNumber);
    setCell(row, Relation, m.relation);
    setCell(row, Age, m.age);
    setCell(row, Telephone, m.telephone);
    setCell(row, Unit, m.unit);
    setCell(row, Address, m.address);
}

void CFamilyDlg::onAdd() {
    addRow();
}

// m_row comes from the last click; it is -1 before any click or after a delete, and it can point
// past the end after rows are removed.
void CFamilyDlg::onDelete() {
    if (m_row < 0 || m_row >= m_grid->rowCount())
        return;
    // Read before the row is removed, for both the confirmation text and the store removal.
    const FamilyMember member = memberAt(m_row);
    if (!Messages().okCancel(this,
                             QStringLiteral("确定要删除") + member.name + QStringLiteral("?")))
        return;
    m_grid->removeRow(m_row);
    m_row = -1;
    // A member whose isEmpty() is true is only removed from the grid; the store is not called for
    // it.
    if (!member.isEmpty() && !m_store.remove(m_recordId, member))
        Messages().show(this, QStringLiteral("删除失败！"), Prompt::Icon::Warning);
}

// Sends every row in grid order, blank ones included, in one save call.
void CFamilyDlg::onSave() {
    std::vector<FamilyMember> members;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        members.push_back(memberAt(row));
    if (m_store.save(m_recordId, members))
        Messages().show(this, QStringLiteral("已保存！"));
    else
        Messages().show(this, QStringLiteral("保存失败！"), Prompt::Icon::Warning);
}

// Opens the relation editor on a single click instead of waiting for the edit triggers.
void CFamilyDlg::onCellClicked(int row, int column) {
    m_row = row;
    if (column == Relation)
        m_grid->editItem(m_grid->item(row, column));
}

void CFamilyDlg::onCellDoubleClicked(int row, int column) {
    m_row = row;
    if (column == ReadCard)
        readCardInto(row);
}

// Returns false and starts nothing while a read is running or when the row is out of range.
bool CFamilyDlg::readCardInto(int row) {
    if (m_reading || row < 0 || row >= m_grid->rowCount())
        return false;
    m_reading = true;
    // The row may move or go while the reader works; the index follows it.
    const QPersistentModelIndex target(m_grid->model()->index(row, 0));
    // Asks for the particulars only: the photo flag is false and no photo path is given.
    const CardReadRequest request{CurrentClock().now().date(), false, {}};
    // The worker lambda captures only the device pointer and the request, not the dialog.
    CardDevice* device = &m_device;
    RunWorker<CardReadResult>(
        this, [device, request] { return device->read(request); },
        [this, target](CardReadResult& result) {
            // Cleared before any other step, so the dialog accepts a new read even when this one
            // filled nothing.
            m_reading = false;
            for (const QString& text : result.messages)
                Messages().show(this, text, Prompt::Icon::Warning);
            // An invalid index means the row was removed during the read, and the card is dropped.
            // Otherwise target.row() gives the row's current position after any inserts or
            // removals.
            if (result.card && target.isValid()) {
                const int r = target.row();
                setCell(r, Name, result.card->name);
                setCell(r, IdNumber, result.card->idNumber.value_or(QString()));
                setCell(r, Address, result.card->address);
                // The age is stored in the grid as decimal text.
                setCell(r, Age, QString::number(result.card->age));
            }
            emit cardReadFinished();
        });
    return true;
}

// Runs a modal dialog at the mouse position with the default connection and the shared card
// device, and returns when it closes.
void RunFamilyDialog(QWidget* parent, const QString& recordId) {
    CFamilyDlg dlg(recordId, QCursor::pos(), parent);
    dlg.exec();
}
