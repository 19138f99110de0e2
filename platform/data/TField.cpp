/*
 * Passes reads and writes through to the dataset, so without one a read gives null and a write
 * fails. IsNoValue is where text and null meet: SetAsString asks it what to store as null, and
 * Validate asks it, by way of IsBlank, what counts as missing. Name and size are fixed while the
 * dataset is open, but a new label is announced to it at once.
 */
#include "platform/data/TField.h"

#include "platform/data/FixedText.h"

#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include "platform/data/TDataSet.h"

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
    Destroying();
    if (FDataSet) FDataSet->RemoveField(this);
}

void TField::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    // Checked before the old dataset is left, so a refused move leaves the field where it was.
    if (Value && Value->Active())
        DatabaseErrorFmt(DbConsts::SFieldAddToOpen, FFieldName, Value->Name());
    if (FDataSet) {
        TDataSet* old = FDataSet;
        FDataSet = nullptr;
        old->RemoveField(this);
    }
    FDataSet = Value;
    if (Value) Value->AddField(this);
}

void TField::SetParentComponent(TComponent* Value) {
    auto* ds = qobject_cast<TDataSet*>(Value);
    // The cast gives null both for no parent and for one of another type; testing Value tells them
    // apart, so null detaches the field and a wrong type fails.
    if (Value && !ds) DatabaseErrorFmt(DbConsts::SFieldParentNotDataSet, Name(), Value->Name());
    SetDataSet(ds);
}

TComponent* TField::GetParentComponent() const {
    return FDataSet;
}

void TField::SetFieldName(const QString& v) {
    if (v == FFieldName) return;
    if (FDataSet && FDataSet->Active()) DatabaseErrorFmt(DbConsts::SFieldRenameOpen, FFieldName);
    FFieldName = v;
}

void TField::SetDisplayLabel(const QString& v) {
    if (v == FDisplayLabel) return;
    FDisplayLabel = v;
    if (FDataSet && FDataSet->Active()) FDataSet->DataEvent(DataEvents::deLayoutChange, 0);
}

void TField::SetSize(int v) {
    if (v == FSize) return;
    // Setting the present size again passes even while the dataset is open, because the equality
    // test comes first.
    if (v < 1) DatabaseErrorFmt(DbConsts::SFieldSizeTooSmall, DisplayLabel());
    if (FDataSet && FDataSet->Active())
        DatabaseErrorFmt(DbConsts::SFieldResizeOpen, DisplayLabel());
    FSize = v;
}

int TField::Index() const {
    return FDataSet ? FIndex : -1;
}

QVariant TField::Value() const {
    return FDataSet ? FDataSet->FieldValue(this) : QVariant();
}

void TField::SetValue(const QVariant& v) {
    if (!FDataSet) DatabaseErrorFmt(DbConsts::SFieldNoDataSet, DisplayLabel());
    FDataSet->SetFieldValue(this, v);
}

bool TField::IsNull() const {
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString TField::AsString() const {
    return IsNull() ? QString() : Value().toString();
}

bool TField::IsBlank() const {
    return IsNoValue(AsString()); // null reads as the empty text
}

int TField::TextLength(const QString& Text) const {
    return FDataSet ? FDataSet->TextLength(this, Text) : int(Text.size());
}

bool TField::IsNoValue(const QString& Text) const {
    return Text.isEmpty() || (FFixedChar && TFixedText::IsNoValue(Text));
}

void TField::SetAsString(const QString& v) {
    if (IsNoValue(v))
        SetValue(QVariant());
    else
        SetValue(QVariant(v));
}

void TField::Clear() {
    SetValue(QVariant());
}

void TField::FocusControl() {
    if (FDataSet && FDataSet->Active())
        FDataSet->DataEvent(DataEvents::deFocusControl, qintptr(this));
}

void TField::Validate() const {
    // IsBlank is stricter than IsNull: SetValue does not apply the blank rule, so an empty text
    // that reached the record that way is still refused here.
    if (FRequired && IsBlank()) DatabaseErrorFmt(DbConsts::SFieldRequired, DisplayLabel());
}

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {}
