/*
 * Builds the row from its Designer form and relays each fixed button's click as a signal of the
 * row, which the editor connects. Optional buttons are inserted into the row's layout when they
 * are added.
 */
#include "transcript/EditorCommandRow.h"

#include "transcript/ClockController.h"
#include "transcript/EditorPanels.h"
#include "ui_EditorCommandRow.h"

EditorCommandRow::EditorCommandRow(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::EditorCommandRow>()) {
    m_ui->setupUi(this);
    connect(m_ui->saveButton, &QPushButton::clicked, this, &EditorCommandRow::saveWanted);
    connect(m_ui->printButton, &QPushButton::clicked, this, &EditorCommandRow::printWanted);
    connect(m_ui->startButton, &QPushButton::clicked, this, &EditorCommandRow::startWanted);
    connect(m_ui->lawButton, &QPushButton::clicked, this, &EditorCommandRow::lawLookupWanted);
    connect(m_ui->menuButton, &QPushButton::clicked, this, &EditorCommandRow::menuWanted);
}

// Defined here, where Ui::EditorCommandRow is a complete type, as std::unique_ptr needs for
// deleting it.
EditorCommandRow::~EditorCommandRow() = default;

ClockButton* EditorCommandRow::clockButton() const {
    return m_ui->clockButton;
}

void EditorCommandRow::setStatus(const QString& text) {
    m_ui->saveStatus->setText(text);
}

void EditorCommandRow::setCommandsAvailable(bool print, bool lawLookup) {
    EnableEditorCommand(m_ui->printButton, print);
    EnableEditorCommand(m_ui->lawButton, lawLookup);
}

QPushButton* EditorCommandRow::addFeatureButton(const QString& objectName, const QString& caption) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(objectName);
    // Without auto-default a focused feature button does not become the dialog's default button.
    button->setAutoDefault(false);
    // Feature buttons sit between the fixed commands and the save status.
    m_ui->commands->insertWidget(m_ui->commands->indexOf(m_ui->saveStatus), button);
    return button;
}
