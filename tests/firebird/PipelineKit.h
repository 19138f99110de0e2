#pragma once
// For the pipeline tests: the tax category pipeline as the main window builds it
// (connection "Quenza" from connections.ini → SQL dataset → provider → client dataset
// → data source, with the window's three handlers), over a fresh NTAX_ITEM database,
// and a second connection to look at what reached the database.

#include "FbTestSupport.h"
#include "tests/CategoryKit.h"

#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSetProvider.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/data/TSQLConnection.h"
#include "platform/data/TSQLDataSet.h"
#include "tools/NtaxDatabase.h"

#include <QFile>
#include <QSet>

#include <algorithm>

namespace pipetest {

using ntaxtest::Row;

// The window's pipeline, component by component, with its settings and handlers.
class TaxPipeline {
public:
    std::unique_ptr<TComponent> form = std::make_unique<TComponent>();
    TSQLConnection* SQLConnection1 = nullptr;
    TSQLDataSet* SQL_TaxItem = nullptr;
    TDataSetProvider* DSP_TaxItem = nullptr;
    TClientDataSet* CDS_TaxItem = nullptr;
    TDataSource* DS_TaxItem = nullptr;
    std::vector<TStringField*> fields;

    TaxPipeline() {
        form->SetName(QStringLiteral("FormMorvane"));
        SQLConnection1 = new TSQLConnection(form.get());
        SQLConnection1->SetName(QStringLiteral("SQLConnection1"));
        SQLConnection1->SetConnectionName(QStringLiteral("Quenza"));
        SQLConnection1->SetDriverName(QStringLiteral("Interbase"));
        SQLConnection1->SetLoadParamsOnConnect(true);
        SQLConnection1->SetLoginPrompt(false);

        SQL_TaxItem = new TSQLDataSet(form.get());
        SQL_TaxItem->SetName(QStringLiteral("SQL_TaxItem"));
        SQL_TaxItem->SetSQLConnection(SQLConnection1);
        SQL_TaxItem->SetCommandText(
            QStringLiteral("select * from NTAX_ITEM\r\norder By TAX_ITEM_NO"));
        SQL_TaxItem->SetMaxBlobSize(-1);

        DSP_TaxItem = new TDataSetProvider(form.get());
        DSP_TaxItem->SetName(QStringLiteral("DSP_TaxItem"));
        DSP_TaxItem->SetDataSet(SQL_TaxItem);
        DSP_TaxItem->SetOptions(TDataSetProvider::poAllowCommandText);

        CDS_TaxItem = new TClientDataSet(form.get());
        CDS_TaxItem->SetName(QStringLiteral("CDS_TaxItem"));
        CDS_TaxItem->SetProviderName(QStringLiteral("DSP_TaxItem"));
        CDS_TaxItem->SetKeyField(QStringLiteral("TAX_ITEM_NO"));
        for (const ntax::ColumnDef& d : ntax::kColumnDefs) {
            auto* f = new TStringField(form.get());
            f->SetName(QStringLiteral("CDS_TaxItem") + QLatin1String(d.name));
            f->SetFieldName(QLatin1String(d.name));
            f->SetSize(d.size);
            f->SetRequired(d.required);
            f->SetDisplayLabel(QString::fromUtf8(d.label));
            f->SetDataSet(CDS_TaxItem);
            fields.push_back(f);
        }
        // The window's handlers.
        CDS_TaxItem->AfterPost = [this](TDataSet*) { CDS_TaxItem->ApplyUpdates(0); };
        CDS_TaxItem->AfterDelete = [this](TDataSet*) { CDS_TaxItem->ApplyUpdates(0); };
        CDS_TaxItem->AfterCancel = [this](TDataSet*) { CDS_TaxItem->CancelUpdates(); };

        DS_TaxItem = new TDataSource(form.get());
        DS_TaxItem->SetName(QStringLiteral("DS_TaxItem"));
        DS_TaxItem->SetDataSet(CDS_TaxItem);
    }

    // As the window loads: the connection opens, then the client dataset.
    void Open() {
        SQLConnection1->Open();
        CDS_TaxItem->Open();
    }

    TStringField* Field(int i) const { return fields.at(size_t(i)); }

    // Every row the client dataset holds, in its order, values untrimmed.
    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        for (int r = 0; r < CDS_TaxItem->RowCount(); ++r) {
            Row row;
            for (TStringField* f : fields) {
                const QVariant v = CDS_TaxItem->FieldValueAt(r, f);
                row << (v.isNull() ? QString() : v.toString());
            }
            rows.push_back(row);
        }
        return rows;
    }
    // The rows sorted by code, as CHAR columns give them back: what the table should
    // hold. (Values typed in keep their length until the rows are read again.)
    std::vector<Row> SortedRows() const {
        std::vector<Row> rows = Rows();
        for (Row& r : rows)
            r = ntaxtest::Padded(r);
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a[0] < b[0]; });
        return rows;
    }
    // Moves to the row with this code (trailing blanks ignored); false when none.
    bool Locate(const QString& code) const {
        CDS_TaxItem->First();
        while (!CDS_TaxItem->Eof()) {
            if (Field(0)->AsString().trimmed() == code) return true;
            CDS_TaxItem->Next();
        }
        return false;
    }
};

// Prints rows readably when a comparison fails.
inline QByteArray Show(const std::vector<Row>& rows) {
    QStringList lines;
    for (const Row& r : rows) {
        QStringList cells;
        for (const QString& v : r)
            cells << (v.isNull() ? QStringLiteral("<null>")
                                 : QLatin1Char('"') + v + QLatin1Char('"'));
        lines << cells.join(QLatin1Char('|'));
    }
    return lines.join(QLatin1Char('\n')).toUtf8();
}

#define COMPARE_ROWS(actual, expected)                                                             \
    do {                                                                                           \
        const auto a_ = (actual);                                                                  \
        const auto e_ = (expected);                                                                \
        QVERIFY2(a_ == e_,                                                                         \
                 ("\nactual:\n" + pipetest::Show(a_) + "\nexpected:\n" + pipetest::Show(e_))       \
                     .constData());                                                                \
    } while (0)

} // namespace pipetest
