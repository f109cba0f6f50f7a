// Small helpers the editor's panels share.
#pragma once

class QComboBox;
class QLabel;
class QString;
class QWidget;

// An editable list shows the text; selecting the matching entry keeps the
// list and the text in step. A fixed list without the text gets it as one
// more entry (a stored value the list does not offer is kept, not replaced
// on the next save); without any text it selects nothing.
void SetComboText(QComboBox* box, const QString& text);

// A field and its caption appear and disappear together.
void ShowField(QWidget* field, QLabel* label, bool shown);

// A command this installation does not offer stays visible, disabled, and
// says why in its tool tip.
void EnableEditorCommand(QWidget* control, bool available);
