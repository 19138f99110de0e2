// The data components as the stored form description creates them: published
// properties, nested fields, events bound by method name, and connecting and opening
// deferred until loading completes.

#include "platform/classes/FormReader.h"
#include "platform/data/DataClasses.h"
#include "platform/data/TClientDataSet.h"
#include "platform/data/TDataSetProvider.h"
#include "platform/data/TDataSource.h"
#include "platform/data/TField.h"
#include "platform/data/TSQLConnection.h"
#include "platform/data/TSQLDataSet.h"
#include "tests/TestKit.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Reads a stored form description into a root component and checks the data components that come
// out of it. The text is one shared template, and form() puts in the lines that decide whether the
// connection and the client dataset start open. One test reads it with neither line and checks
// properties, links and event handlers, then edits rows in memory. The other two read it with both
// settings on, which must fail at the configuration lookup, and with both off, which must leave
// the dataset closed.
class TDataTestForm : public TComponent {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDataTestForm(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
    QStringList calls;
    // The form text binds these handlers by name, so each must stay invokable and keep the exact
    // spelling used in the template. Each one appends to calls, which records the order in which
    // the events ran.
    Q_INVOKABLE void CDS_TaxItemAfterPost(TDataSet*) { calls << QStringLiteral("AfterPost"); }
    Q_INVOKABLE void CDS_TaxItemAfterCancel(TDataSet*) { calls << QStringLiteral("AfterCancel"); }
    Q_INVOKABLE void CDS_TaxItemAfterDelete(TDataSet*) { calls << QStringLiteral("AfterDelete"); }
};

namespace {
// The pipeline as the main window stores it; %1 is where Connected and Active go.
const char* const pipeline = R"(object FormTest: TDataTestForm
  object SQLConnection1: TSQLConnection
    %1
    ConnectionName = 'Quenza'
    DriverName = 'Interbase'
    GetDriverFunc = 'getDriver'
    LibraryName = 'libmorvanedriver.so'
    LoadParamsOnConnect = True
    LoginPrompt = False
    Params = (
      'DriverName=Interbase'
      'Database=localhost:C:\Data\Data15\QUENZA.GDB'
      'RoleName=RoleName'
      'User_Name=SYSDBA'
      'Password='
      'ServerCharSet='
      'SQLDialect=3'
      'BlobSize=-1'
      'CommitRetain=False'
      'WaitOnLocks=True'
      'ErrorResourceFile='
      'LocaleCode=0000'
      'Interbase TransIsolation=ReadCommited'
      'Trim Char=False')
    VendorLib = 'libfbclient.so.2'
  end
  object SQL_TaxItem: TSQLDataSet
    SQLConnection = SQLConnection1
    CommandText = 'select * from NTAX_ITEM'#13#10'order By TAX_ITEM_NO'
    MaxBlobSize = -1
  end
  object DSP_TaxItem: TDataSetProvider
    DataSet = SQL_TaxItem
    Options = [poAllowCommandText]
  end
  object CDS_TaxItem: TClientDataSet
    %2
    ProviderName = 'DSP_TaxItem'
    AfterPost = CDS_TaxItemAfterPost
    AfterCancel = CDS_TaxItemAfterCancel
    AfterDelete = CDS_TaxItemAfterDelete
    object CDS_TaxItemTAX_ITEM_NO: TStringField
      DisplayLabel = '稅類別代號'
      FieldName = 'TAX_ITEM_NO'
      Required = True
      Size = 10
    end
    object CDS_TaxItemTAX_ITEM_NAME: TStringField
      DisplayLabel = '稅類別名稱'
      FieldName = 'TAX_ITEM_NAME'
      Size = 30
    end
  end
  object DS_TaxItem: TDataSource
    DataSet = CDS_TaxItem
  end
end
)";

// Both placeholders are filled in a single arg() call, so text inserted for the first is not
// searched for the second. Passing {} for both leaves blank lines, and the form is then read with
// neither Connected nor Active stored.
QString form(const QString& connected, const QString& active) {
    return QString::fromUtf8(pipeline).arg(connected, active);
}
} // namespace

class TstDataForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test function, so the data classes are registered
    // before any form text is read.
    void initTestCase() { RegisterDataClasses(); }
    void readsThePipeline();
    void connectsOnlyWhenLoadingCompletes();
    void closedPipelineStaysClosed();
};

void TstDataForm::readsThePipeline() {
    TDataTestForm root;
    ReadComponent(&root, form({}, {}), QStringLiteral("pipeline.form"));

    auto* conn =
        qobject_cast<TSQLConnection*>(root.FindComponent(QStringLiteral("SQLConnection1")));
    auto* query = qobject_cast<TSQLDataSet*>(root.FindComponent(QStringLiteral("SQL_TaxItem")));
    auto* provider =
        qobject_cast<TDataSetProvider*>(root.FindComponent(QStringLiteral("DSP_TaxItem")));
    auto* cds = qobject_cast<TClientDataSet*>(root.FindComponent(QStringLiteral("CDS_TaxItem")));
    auto* ds = qobject_cast<TDataSource*>(root.FindComponent(QStringLiteral("DS_TaxItem")));
    // qobject_cast gives null both for a name that was not found and for an object of another
    // class, so this check has to come before the pointers are used.
    QVERIFY(conn && query && provider && cds && ds);

    QCOMPARE(conn->ConnectionName(), QStringLiteral("Quenza"));
    QCOMPARE(conn->DriverName(), QStringLiteral("Interbase"));
    QCOMPARE(conn->GetDriverFunc(), QStringLiteral("getDriver"));
    QCOMPARE(conn->LibraryName(), QStringLiteral("libmorvanedriver.so"));
    QCOMPARE(conn->VendorLib(), QStringLiteral("libfbclient.so.2"));
    QVERIFY(conn->LoadParamsOnConnect());
    QVERIFY(!conn->LoginPrompt());
    QCOMPARE(conn->Params().size(), 14);
    // Index 12 is the thirteenth of the fourteen stored lines. Its key contains a space, so this
    // also shows that a line is kept whole.
    QCOMPARE(conn->Params().at(12), QStringLiteral("Interbase TransIsolation=ReadCommited"));
    QVERIFY(!conn->Connected());

    QCOMPARE(query->SQLConnection(), conn);
    // The stored text writes the line break as the character codes #13#10, which must arrive as
    // \r\n inside one joined string.
    QCOMPARE(query->CommandText(),
             QStringLiteral("select * from NTAX_ITEM\r\norder By TAX_ITEM_NO"));
    QCOMPARE(query->MaxBlobSize(), -1);
    QCOMPARE(provider->DataSet(), query);
    QCOMPARE(provider->Options(),
             TDataSetProvider::TProviderOptions(TDataSetProvider::poAllowCommandText));
    // The form stores neither UpdateMode nor TableName. The first is what the provider has without
    // a stored value, and the table name expected next appears in the form only inside the query's
    // CommandText.
    QCOMPARE(provider->UpdateMode(), TDataSetProvider::upWhereAll);
    QCOMPARE(provider->TableName(), QStringLiteral("NTAX_ITEM"));

    // The form stores the provider as a quoted name, not as a component reference, so this checks
    // that the name leads to the provider created from the same text.
    QCOMPARE(cds->Provider(), provider);
    QCOMPARE(cds->FieldCount(), 2);
    QCOMPARE(cds->Fields(0)->Name(), QStringLiteral("CDS_TaxItemTAX_ITEM_NO"));
    QCOMPARE(cds->Fields(0)->DisplayLabel(), QStringLiteral("稅類別代號"));
    QVERIFY(cds->Fields(0)->Required());
    QCOMPARE(cds->Fields(1)->Size(), 30);
    QCOMPARE(cds->GetChildren(&root).size(), size_t(2));
    QCOMPARE(cds->FindEvent(QStringLiteral("AfterPost"))->MethodName(),
             QStringLiteral("CDS_TaxItemAfterPost"));
    QCOMPARE(ds->DataSet(), cds);

    // The bound handlers run: an in-memory pipeline, no database needed.
    cds->CreateDataSet();
    // Field 0 is the required one, so it gets a value before Post, while field 1 may stay empty.
    // Cancel drops only the second edit, so the posted row A1 is still there for Delete to remove.
    // Each of the three steps must add one entry to root.calls, in this order.
    cds->Append();
    cds->Fields(0)->SetAsString(QStringLiteral("A1"));
    cds->Post();
    cds->Edit();
    cds->Cancel();
    cds->Delete();
    QCOMPARE(root.calls, (QStringList{"AfterPost", "AfterCancel", "AfterDelete"}));
}

// Connected is stored before the properties it needs; if it were acted on while
// reading, the connection would fail for want of a connection name, not for want of
// the configuration file.
void TstDataForm::connectsOnlyWhenLoadingCompletes() {
    const auto dir = testkit::ScratchDir("form");
    // The path lies in a fresh scratch directory and the file is never created, so the lookup has
    // to fail and the message can be compared with a known path. The variable is set before
    // reading because the connection is attempted inside ReadComponent.
    const QString missing = dir->filePath(QStringLiteral("connections.ini"));
    qputenv("MORVANE_CONNECTIONS", missing.toUtf8());
    TDataTestForm root;
    try {
        ReadComponent(&root,
                      form(QStringLiteral("Connected = True"), QStringLiteral("Active = True")));
        QFAIL("the connection cannot open without its configuration");
    } catch (const std::runtime_error& e) {
        QCOMPARE(QString::fromUtf8(e.what()),
                 QStringLiteral("No connection configuration found; looked for %1").arg(missing));
    }
    // The environment belongs to the whole process, so the variable is removed again for the tests
    // that run after this one.
    qunsetenv("MORVANE_CONNECTIONS");
}

void TstDataForm::closedPipelineStaysClosed() {
    TDataTestForm root;
    ReadComponent(&root,
                  form(QStringLiteral("Connected = False"), QStringLiteral("Active = False")));
    auto* cds = qobject_cast<TClientDataSet*>(root.FindComponent(QStringLiteral("CDS_TaxItem")));
    // An explicit False must read without any connection attempt, since this test supplies no
    // configuration. The loading flag must also be cleared by the time ReadComponent returns.
    QVERIFY(!cds->Active());
    QVERIFY(!cds->IsLoading());
}

QTEST_GUILESS_MAIN(TstDataForm)
#include "tst_dataform.moc"
