#pragma once
// One column of a dataset's record. Persistent fields are components of the form,
// nested under their dataset in the stored description. A field reads and writes the
// dataset's current record; it holds no value of its own.
//
// A string field has a fixed capacity (Size, in characters). One "no value" rule
// (IsNoValue) decides both what is stored as null and what Required refuses: null, the
// empty text, and in a fixed-length field (FixedChar) text of only white space (the
// database pads such a value to its size, so blanks are no value there). In a field of
// varying length blanks are content, stored and accepted as typed.
//
// Fixed-length text itself (padding, comparison) is TFixedText's (FixedText.h); the
// field knows how many blanks its values are padded to (PaddedTo, MissingBlanks).

#include "platform/classes/TComponent.h"

#include <QByteArrayView>
#include <QStringView>
#include <QVariant>

class TDataSet;

class TField : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE SetDisplayLabel)
    Q_PROPERTY(bool Required READ Required WRITE SetRequired)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int DisplayWidth READ DisplayWidth WRITE SetDisplayWidth)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
public:
    Q_INVOKABLE explicit TField(TComponent* AOwner = nullptr);
    ~TField() override;

    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    void SetParentComponent(TComponent* Value) override;
    TComponent* GetParentComponent() const override;

    QString FieldName() const { return FFieldName; }
    void SetFieldName(const QString& v);
    // The label users see (grid titles, messages); the field name when none is set.
    QString DisplayLabel() const { return FDisplayLabel.isEmpty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const QString& v);
    bool Required() const { return FRequired; }
    void SetRequired(bool v) { FRequired = v; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v) { FReadOnly = v; }
    bool Visible() const { return FVisible; }
    void SetVisible(bool v) { FVisible = v; }
    int DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : FSize; }
    void SetDisplayWidth(int v) { FDisplayWidth = v; }
    int Size() const { return FSize; }
    void SetSize(int v);
    int Index() const; // position among the dataset's fields
    // Fixed-length text (a CHAR column): trailing blanks are padding, not content.
    bool FixedChar() const { return FFixedChar; }
    void SetFixedChar(bool v) { FFixedChar = v; }
    // The number of characters the database pads this field's values to; 0 when they
    // come as stored (not fixed-length, or read with "Trim Char"). Set by the dataset
    // from its column.
    int PaddedTo() const { return FPaddedTo; }
    void SetPaddedTo(int v) { FPaddedTo = v; }
    // The blanks a value of Length characters, kept Unpadded, lacks to be as the
    // database gives it.
    int MissingBlanks(int Length) const { return FPaddedTo > Length ? FPaddedTo - Length : 0; }
    // Whether Text sets no value: empty, or in a fixed-length field only white space
    // (any kind, the full-width space of an input method too: TFixedText::IsNoValue).
    bool IsNoValue(const QString& Text) const;
    // Whether the current value is no value: null, or IsNoValue of its text.
    bool IsBlank() const;
    // How much of Size the text takes in the column behind the field (characters, or
    // bytes where the column counts bytes): the rule the edit limits typing by.
    int TextLength(const QString& Text) const;

    // Value of the current record. Reading with no current record gives null.
    QVariant Value() const;
    void SetValue(const QVariant& v);
    bool IsNull() const;
    QString AsString() const; // null reads as the empty text
    // Puts the dataset into edit when it is browsing; a blank text of a FixedChar field
    // stores null. Fails when the text is longer than Size (TextLength), holds a control
    // character, the field is read-only or the dataset cannot be modified.
    void SetAsString(const QString& v);
    void Clear();
    // Asks the control that shows this field to take the focus.
    void FocusControl();
    // Fails with "Field '%s' must have a value" when Required and blank.
    void Validate() const;

private:
    friend class TDataSet; // keeps FIndex as fields come and go
    TDataSet* FDataSet = nullptr;
    int FIndex = -1;
    QString FFieldName;
    QString FDisplayLabel;
    bool FRequired = false;
    bool FReadOnly = false;
    bool FVisible = true;
    bool FFixedChar = false;
    int FPaddedTo = 0;
    int FDisplayWidth = 0;
    int FSize = 20;
};

// Fixed-capacity text; the only field type the program stores.
class TStringField : public TField {
    Q_OBJECT
    Q_PROPERTY(bool FixedChar READ FixedChar WRITE SetFixedChar)
public:
    Q_INVOKABLE explicit TStringField(TComponent* AOwner = nullptr);
};
