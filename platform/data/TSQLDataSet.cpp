/*
 * Runs one query on a connection it refers to, in a transaction started for it, and hands the rows
 * on through a cursor. The cursor marks the dataset as active, and the reading methods refuse to
 * work without it. Opening may connect the connection, while closing commits but leaves the
 * connection open.
 */
#include "platform/data/TSQLDataSet.h"

#include "platform/data/DbConsts.h"
#include "platform/data/EDatabaseError.h"

#include "platform/data/TSQLConnection.h"

TSQLDataSet::TSQLDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TSQLDataSet::~TSQLDataSet() {
    Destroying();
    try {
        Close();
    } catch (...) {
    }
    SetSQLConnection(nullptr);
}

void TSQLDataSet::SetSQLConnection(TSQLConnection* Value) {
    if (Value == FSQLConnection) return;
    // Closing comes first, while the old connection is still set; if the commit throws, the link
    // stays as it was.
    Close();
    if (FSQLConnection) {
        FSQLConnection->RemoveDataSet(this);
        RemoveFreeNotification(FSQLConnection);
    }
    FSQLConnection = Value;
    if (Value) {
        Value->AddDataSet(this);
        FreeNotification(Value);
    }
}

void TSQLDataSet::SetCommandText(const QString& Value) {
    if (Value == FCommandText) return;
    if (Active()) DatabaseErrorFmt(DbConsts::SCommandTextWhileOpen, Name());
    FCommandText = Value;
}

void TSQLDataSet::Open() {
    if (Active()) return;
    if (!FSQLConnection) DatabaseErrorFmt(DbConsts::SNoSQLConnection, Name());
    if (FCommandText.trimmed().isEmpty()) DatabaseErrorFmt(DbConsts::SNoCommandText, Name());
    FSQLConnection->Open();
    // Held locally until the query has opened, so a failure on the way leaves the dataset
    // inactive.
    std::unique_ptr<db::Transaction> tr = FSQLConnection->StartTransaction();
    if (FOnOpening) FOnOpening(*tr);
    FCursor = tr->Open(FCommandText, {});
    FTransaction = std::move(tr);
}

void TSQLDataSet::Close() {
    if (!FTransaction && !FCursor) return;
    // Both are moved out first, so the dataset is inactive even if closing or committing throws.
    // The cursor then goes before its transaction commits.
    std::unique_ptr<db::Transaction> tr = std::move(FTransaction);
    std::unique_ptr<db::Cursor> cursor = std::move(FCursor);
    if (cursor) cursor->Close();
    cursor.reset();
    if (tr && tr->Active()) tr->Commit();
}

void TSQLDataSet::CheckActive() const {
    if (!FCursor) DatabaseErrorFmt(DbConsts::SQueryNotOpen, Name());
}

const std::vector<db::ColumnInfo>& TSQLDataSet::Columns() const {
    CheckActive();
    return FCursor->Columns();
}

bool TSQLDataSet::Fetch() {
    CheckActive();
    return FCursor->Fetch();
}

const db::Cursor& TSQLDataSet::Cursor() const {
    CheckActive();
    return *FCursor;
}

void TSQLDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FSQLConnection) {
        // The connection is being destroyed and has closed this dataset already.
        FSQLConnection = nullptr;
    }
}
