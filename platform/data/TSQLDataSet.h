#pragma once
// A forward-only query: the provider opens it, reads every row once and closes it.
// Opening connects its connection when needed and runs CommandText in a transaction
// of its own, which closing commits. No parameters: values never go into its text.
//
// It refers to its connection (free notification) and never owns it. Failures are the
// driver's DbError, or EDatabaseError when it has no connection or no text.

#include "platform/classes/TComponent.h"
#include "platform/data/DbDriver.h"

#include <functional>
#include <memory>

Q_MOC_INCLUDE("platform/data/TSQLConnection.h")

class TSQLConnection;

class TSQLDataSet : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TSQLConnection* SQLConnection READ SQLConnection WRITE SetSQLConnection)
    Q_PROPERTY(QString CommandText READ CommandText WRITE SetCommandText)
    Q_PROPERTY(int MaxBlobSize READ MaxBlobSize WRITE SetMaxBlobSize)
public:
    Q_INVOKABLE explicit TSQLDataSet(TComponent* AOwner = nullptr);
    ~TSQLDataSet() override;

    TSQLConnection* SQLConnection() const { return FSQLConnection; }
    void SetSQLConnection(TSQLConnection* Value);
    QString CommandText() const { return FCommandText; }
    void SetCommandText(const QString& Value);
    // Largest blob read, in kilobytes; -1 for no limit. Kept for the stored form: the
    // program reads no blobs.
    int MaxBlobSize() const { return FMaxBlobSize; }
    void SetMaxBlobSize(int Value) { FMaxBlobSize = Value; }

    // Runs in the transaction the query opens in, just before the query: what must be
    // read at the same moment as its rows is read there. What it throws fails the open.
    void SetOnOpening(std::function<void(db::Transaction&)> Read) { FOnOpening = std::move(Read); }

    void Open();
    void Close();
    bool Active() const { return FCursor != nullptr; }

    // While active: the result's columns, and a cursor before its first row.
    const std::vector<db::ColumnInfo>& Columns() const;
    // Moves to the next row; false after the last one.
    bool Fetch();
    const db::Cursor& Cursor() const;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void CheckActive() const;

    TSQLConnection* FSQLConnection = nullptr;
    QString FCommandText;
    int FMaxBlobSize = -1;
    std::unique_ptr<db::Transaction> FTransaction;
    std::unique_ptr<db::Cursor> FCursor;
    std::function<void(db::Transaction&)> FOnOpening;
};
