#pragma once
// Shared by the data tests: an in-memory tax category dataset, and a data link that
// counts its hooks.

#include "platform/classes/TComponent.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataLink.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"

#include <QStringList>

#include <memory>
#include <vector>

// A form-like owner holding CDS (fields CODE size 10 and NAME size 30) and DS.
struct CategoryData {
    std::unique_ptr<TComponent> owner = std::make_unique<TComponent>();
    TClientDataSet* cds = nullptr;
    TStringField* code = nullptr;
    TStringField* name = nullptr;
    TDataSource* ds = nullptr;

    // Rows "R1".."Rn" named "Name 1".."Name n", current on the first, log empty.
    explicit CategoryData(int Rows = 0) {
        cds = new TClientDataSet(owner.get());
        cds->SetName(QStringLiteral("CDS"));
        cds->SetKeyField(QStringLiteral("CODE"));
        code = AddField(QStringLiteral("CODE"), 10);
        name = AddField(QStringLiteral("NAME"), 30);
        ds = new TDataSource(owner.get());
        ds->SetName(QStringLiteral("DS"));
        ds->SetDataSet(cds);
        cds->CreateDataSet();
        for (int i = 1; i <= Rows; ++i)
            cds->AppendRecord({QStringLiteral("R%1").arg(i), QStringLiteral("Name %1").arg(i)});
        cds->MergeChangeLog();
        cds->First();
    }

    TStringField* AddField(const QString& FieldName, int Size) {
        auto* f = new TStringField(owner.get());
        f->SetName(QStringLiteral("CDS") + FieldName);
        f->SetFieldName(FieldName);
        f->SetSize(Size);
        f->SetDataSet(cds);
        return f;
    }

    // The CODE of every row, in order ("" for null).
    QStringList Codes() const {
        QStringList codes;
        for (int r = 0; r < cds->RowCount(); ++r)
            codes << cds->FieldValueAt(r, code).toString();
        return codes;
    }
    QString Code() const { return code->AsString(); }
};

// Counts each hook of the data link.
class CountingLink : public TDataLink {
public:
    int active = 0, editing = 0, dataSet = 0, scrolled = 0, layout = 0, record = 0, updateData = 0,
        focus = 0, checkBrowse = 0;
    TField* lastField = nullptr;
    TField* lastFocus = nullptr;
    int lastDistance = 0;

    int Notifications() const { return active + editing + dataSet + scrolled + layout + record; }
    void Reset() {
        active = editing = dataSet = scrolled = layout = record = updateData = focus = checkBrowse =
            0;
    }

protected:
    void ActiveChanged() override { ++active; }
    void EditingChanged() override { ++editing; }
    void DataSetChanged() override { ++dataSet; }
    void DataSetScrolled(int Distance) override {
        ++scrolled;
        lastDistance = Distance;
    }
    void LayoutChanged() override { ++layout; }
    void RecordChanged(TField* Field) override {
        ++record;
        lastField = Field;
    }
    void UpdateData() override { ++updateData; }
    void FocusControl(TField* Field) override {
        ++focus;
        lastFocus = Field;
    }
    void CheckBrowseMode() override { ++checkBrowse; }
};

// Records the dataset's Before/After events by name, in order.
struct EventLog {
    QStringList events;
    explicit EventLog(TDataSet* ds) {
        const auto hook = [this](TDataSetNotifyEvent& ev, const char* name) {
            ev = [this, name](TDataSet*) { events << QString::fromLatin1(name); };
        };
        hook(ds->BeforeOpen, "BeforeOpen");
        hook(ds->AfterOpen, "AfterOpen");
        hook(ds->BeforeClose, "BeforeClose");
        hook(ds->AfterClose, "AfterClose");
        hook(ds->BeforeInsert, "BeforeInsert");
        hook(ds->AfterInsert, "AfterInsert");
        hook(ds->BeforeEdit, "BeforeEdit");
        hook(ds->AfterEdit, "AfterEdit");
        hook(ds->BeforePost, "BeforePost");
        hook(ds->AfterPost, "AfterPost");
        hook(ds->BeforeCancel, "BeforeCancel");
        hook(ds->AfterCancel, "AfterCancel");
        hook(ds->BeforeDelete, "BeforeDelete");
        hook(ds->AfterDelete, "AfterDelete");
        hook(ds->BeforeScroll, "BeforeScroll");
        hook(ds->AfterScroll, "AfterScroll");
    }
    QString Joined() const { return events.join(u' '); }
};

// Everything that hears from a dataset, counted from now on: a data link, the data
// source's OnDataChange and OnStateChange, and the dataset's events.
struct Listeners {
    explicit Listeners(CategoryData& d) : log(d.cds) {
        link.SetDataSource(d.ds);
        link.Reset();
        d.ds->OnDataChange = [this](QObject*) { ++dataChanges; };
        d.ds->OnStateChange = [this](QObject*) { ++stateChanges; };
    }
    CountingLink link;
    int dataChanges = 0;
    int stateChanges = 0;
    EventLog log;
};

// Runs a space-separated script of dataset operations: First Last Next Prior
// MoveBy(n) Insert Append Edit Post Cancel Delete Set(CODE=value).
inline void RunScript(CategoryData& d, const QString& Script) {
    for (const QString& op : Script.split(u' ', Qt::SkipEmptyParts)) {
        TClientDataSet* c = d.cds;
        if (op == QLatin1String("First"))
            c->First();
        else if (op == QLatin1String("Last"))
            c->Last();
        else if (op == QLatin1String("Next"))
            c->Next();
        else if (op == QLatin1String("Prior"))
            c->Prior();
        else if (op.startsWith(QLatin1String("MoveBy(")))
            c->MoveBy(op.mid(7, op.size() - 8).toInt());
        else if (op == QLatin1String("Insert"))
            c->Insert();
        else if (op == QLatin1String("Append"))
            c->Append();
        else if (op == QLatin1String("Edit"))
            c->Edit();
        else if (op == QLatin1String("Post"))
            c->Post();
        else if (op == QLatin1String("Cancel"))
            c->Cancel();
        else if (op == QLatin1String("Delete"))
            c->Delete();
        else if (op.startsWith(QLatin1String("Set("))) {
            const QString body = op.mid(4, op.size() - 5);
            c->FieldByName(body.section(u'=', 0, 0))->SetAsString(body.section(u'=', 1));
        } else
            qFatal("unknown script operation %s", qPrintable(op));
    }
}
