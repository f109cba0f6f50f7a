/*
 * Shows the stored places of interview in a list and lets the user add the typed text or delete
 * the last selected entry through AddressStore. Each button handler calls the store, refills the
 * list only when the Outcome reports a change, and then shows every message the Outcome carried.
 * The selected text is kept apart from the list, so a refill does not overwrite it.
 */
#include "app/CJyxAddressManager.h"

#include "ui/Prompt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Every message of one outcome gets the same icon: a warning when the outcome failed, information
// otherwise.
void ShowAll(QWidget* parent, const Outcome& out) {
    for (const QString& text : out.messages)
        Messages().show(parent, text,
                        out.failed ? Prompt::Icon::Warning : Prompt::Icon::Information);
}
} // namespace

// m_store is built from m_db, which works only because m_db is declared before m_store in the
// class; swapping those members would hand the store an unbuilt Database.
CJyxAddressManager::CJyxAddressManager(QWidget* parent, CDBConnection& connection)
    : FramedDialog(parent, AllPieces), m_db(connection), m_store(m_db) {
    setObjectName("CJyxAddressManager");
    setTitleText(QStringLiteral("笔录地址管理"));

    m_list = new QListWidget(body());
    m_list->setObjectName("placeList");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* editRow = new QWidget(body());
    auto* row = new QHBoxLayout(editRow);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("笔录地址："), editRow);
    m_edit = new QLineEdit(editRow);
    m_edit->setObjectName("placeEdit");
    label->setBuddy(m_edit);
    row->addWidget(label);
    row->addWidget(m_edit, 1);

    auto* buttons = new QWidget(body());
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch();
    auto makeButton = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, buttons);
        b->setObjectName(name);
        // With auto-default off, no button becomes the dialog's default when it takes focus, so
        // Enter in the edit field clicks nothing.
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
        buttonRow->addWidget(b);
        return b;
    };
    connect(makeButton("addButton", QStringLiteral("增加")), &QPushButton::clicked, this,
            &CJyxAddressManager::onAdd);
    connect(makeButton("deleteButton", QStringLiteral("删除")), &QPushButton::clicked, this,
            &CJyxAddressManager::onDelete);
    QPushButton* exit = makeButton("exitButton", QStringLiteral("退出"));
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    setClosingButton(exit);

    QVBoxLayout* layout = bodyLayout();
    layout->setSpacing(10);
    layout->addWidget(m_list, 1);
    layout->addWidget(editRow);
    layout->addWidget(buttons);

    connect(m_list, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // Only text that has a current item behind it is remembered, so a signal that carries no
        // item leaves m_selected as it was.
        if (m_list->currentItem())
            m_selected = text.toStdString();
    });
    resize(440, 420);
    refill();
}

void CJyxAddressManager::refill() {
    // A refill moves the current row; the remembered text must not follow it.
    QSignalBlocker block(m_list);
    m_list->clear();
    for (const std::string& name : m_store.names())
        m_list->addItem(QString::fromStdString(name));
}

void CJyxAddressManager::onAdd() {
    // The session's unit name goes along with the typed text; the store decides whether that text
    // is accepted.
    Outcome out = m_store.add(m_edit->text().toStdString(), Session().unitName);
    if (out.changed)
        refill();
    ShowAll(this, out);
}

void CJyxAddressManager::onDelete() {
    // Deletes by the remembered text, not by the current row; the text stays after a delete, so it
    // is sent again on the next click unless another entry is chosen.
    Outcome out = m_store.remove(m_selected);
    if (out.changed)
        refill();
    ShowAll(this, out);
}
