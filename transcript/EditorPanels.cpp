/*
 * Shared helpers for the editor's panels: setting a combo box's text without losing a stored
 * value, showing a field together with its caption, and disabling a command with a tool tip that
 * says why.
 */
#include "transcript/EditorPanels.h"

#include <QComboBox>
#include <QLabel>

void SetComboText(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    if (i >= 0) {
        box->setCurrentIndex(i);
    } else if (box->isEditable()) {
        box->setEditText(text);
    } else if (!text.isEmpty()) {
        box->addItem(text);
        box->setCurrentIndex(box->count() - 1);
    } else {
        // Empty text on a fixed list selects nothing (index -1) instead of adding an empty entry.
        box->setCurrentIndex(-1);
    }
}

void ShowField(QWidget* field, QLabel* label, bool shown) {
    field->setVisible(shown);
    if (label)
        label->setVisible(shown);
}

void EnableEditorCommand(QWidget* control, bool available) {
    control->setEnabled(available);
    if (!available)
        control->setToolTip(QStringLiteral("此功能在本机未提供"));
}
