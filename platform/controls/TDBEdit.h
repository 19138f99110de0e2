#pragma once
// A one-line edit bound to a field of a data source's dataset.
//
// It shows the field's value of the current row, brought up to date once per
// event-loop turn and whenever the edit is used or its Text read. The user's first change puts the
// dataset into edit (when the data source allows it; otherwise the change is undone);
// the text is limited to MaxLength, or to the field's Size (as the field counts its
// length) when MaxLength is 0: typing
// into a full text pushes out the blanks after the cursor (the padding of a fixed-length
// value) and is refused when there are none. The
// text is written into the field when the focus leaves the edit, and whenever the
// dataset asks for pending values (before a post, or when it leaves the row). Escape
// undoes the change not yet written. A failure writing the value (too long, refused)
// keeps the focus in the edit and reaches the error box. The edit takes the focus when
// the dataset asks for its field's control (a required field found empty).

#include "platform/controls/TControl.h"
#include "platform/data/TDataLink.h"

Q_MOC_INCLUDE("platform/data/TDataSource.h")

class QLineEdit;
class TDataSource;
class TDeferredUpdate;
class TField;

class TDBEdit : public TControl {
    Q_OBJECT
    Q_PROPERTY(TDataSource* DataSource READ DataSource WRITE SetDataSource)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(TEditCharCase CharCase READ CharCase WRITE SetCharCase)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE SetAutoSelect)
public:
    enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
    Q_ENUM(TEditCharCase)

    Q_INVOKABLE explicit TDBEdit(TComponent* AOwner = nullptr);
    ~TDBEdit() override;

    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* Value);
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString& Value);
    TField* Field() const { return FDataLink.Field(); }
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool ReadOnly() const { return FDataLink.ReadOnly(); }
    void SetReadOnly(bool Value);
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }

    QString Text() const;
    void SetText(const QString& Value); // as if typed: starts an edit
    bool Modified() const { return FDataLink.Modified(); }
    // The edit's widget, showing the current value: handing it out brings it up to date.
    QLineEdit* EditWidget() const;

protected:
    bool CanTakeFocus() const override { return true; }
    void ColorChanged() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QLineEdit* LineEdit() const; // the widget as it is
    void ShowField();            // shows the field's value now
    void UpdateData();
    void UserEdited(const QString& Text);
    void FocusLost();
    int Limit() const;
    // The text's length as the limit counts it: the field's rule (a column counting
    // bytes of a code page counts them), or characters against MaxLength.
    int TextLength(const QString& Text) const;
    void ShowText(const QString& Value, int Cursor);
    QString Cased(const QString& Value) const;

    TFieldDataLink FDataLink;
    TDeferredUpdate* FShowValue;
    int FMaxLength = 0;
    TEditCharCase FCharCase = ecNormal;
    bool FAutoSelect = true;
    bool FShowing = false; // the edit's text is being set by the edit itself
    QString FAccepted;     // the text as last shown or accepted
};
