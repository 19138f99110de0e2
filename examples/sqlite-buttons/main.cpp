// Tax categories in an SQLite file, one at a time in two line edits (a
// QDataWidgetMapper) and all of them in a table (a QTableView), with the kit's
// buttons above: the enabling, the reasons in the tool tips, the delete question, the
// save that the database may refuse and the refresh all come from the kit.
//
//   sqlite_buttons [--language zh_TW] [--check] [DATABASE]
//
// DATABASE (default: a file in the temporary folder) is created with a few rows when
// it has no table yet. --check walks the buttons through first, next, last, typing,
// saving and an empty table, says what does not agree with the kit's rule, and ends
// (status 0 when all agree); it needs no display (QT_QPA_PLATFORM=offscreen).

#include <MorvaneKit/DBModelButton.h>
#include <MorvaneKit/DBModelSource.h>

#include <QApplication>
#include <QDataWidgetMapper>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>

#include <cstdio>
#include <map>

using namespace DBBtnCmn;

namespace {

bool CreateSampleTable(QSqlDatabase& db) {
    QSqlQuery q(db);
    if (db.tables().contains(QStringLiteral("category"))) return true;
    if (!q.exec(QStringLiteral("CREATE TABLE category (code TEXT PRIMARY KEY NOT NULL, "
                               "name TEXT NOT NULL CHECK (name <> ''))")))
        return false;
    const char* rows[][2] = {{"A01", "Fresh produce"}, {"A02", "Dairy"},     {"B01", "Bakery"},
                             {"B02", "Beverages"},     {"C01", "Household"}, {"C02", "Stationery"}};
    for (const auto& row : rows) {
        q.prepare(QStringLiteral("INSERT INTO category VALUES (?, ?)"));
        q.addBindValue(QString::fromLatin1(row[0]));
        q.addBindValue(QString::fromLatin1(row[1]));
        if (!q.exec()) return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool check = args.removeAll(QStringLiteral("--check")) > 0;
    TDBButtonLanguage language = blUSEnglish;
    if (const qsizetype at = args.indexOf(QStringLiteral("--language"));
        at >= 0 && at + 1 < args.size()) {
        if (args[at + 1] == u"zh_TW") language = blTraditionalChinese;
        args.remove(at, 2);
    }
    const QString file = args.value(0, QDir::temp().filePath(QStringLiteral("sqlite_buttons.db")));

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(file);
    if (!db.open() || !CreateSampleTable(db)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file), qPrintable(db.lastError().text()));
        return 1;
    }

    // The model, as Qt's own examples set it up.
    QSqlTableModel model(nullptr, db);
    model.setTable(QStringLiteral("category"));
    model.setSort(0, Qt::AscendingOrder);
    model.setEditStrategy(QSqlTableModel::OnManualSubmit);
    model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Code"));
    model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Name"));
    model.select();

    QWidget window;
    window.setWindowTitle(QStringLiteral("Tax categories"));
    auto* code = new QLineEdit;
    auto* name = new QLineEdit;
    auto* view = new QTableView;
    view->setModel(&model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setStretchLastSection(true);
    auto* mapper = new QDataWidgetMapper(&window);
    mapper->setModel(&model);
    mapper->addMapping(code, 0);
    mapper->addMapping(name, 1);
    mapper->toFirst();

    // The kit: one source for the mapper and the view, one button per action.
    auto* source = new DBModelSource(&window);
    source->setMapper(mapper);
    source->setView(view);
    auto* buttons = new QHBoxLayout;
    std::map<TDBButtonType, DBModelButton*> button;
    for (TDBButtonType type : {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost,
                               nbCancel, nbRefresh}) {
        auto* b = new DBModelButton(type, source);
        b->setLanguage(language);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumWidth(64);
        buttons->addWidget(b);
        button[type] = b;
    }
    buttons->addStretch();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Code"), code);
    form->addRow(QStringLiteral("Name"), name);
    auto* layout = new QVBoxLayout(&window);
    layout->addLayout(buttons);
    layout->addLayout(form);
    layout->addWidget(view);
    window.resize(720, 420);

    if (!check) {
        window.show();
        return app.exec();
    }

    // --check: the buttons as the kit's rule says, step by step.
    setDBMessageHandler(
        [](QWidget*, QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
            std::fprintf(stderr, "message: %s\n", qPrintable(text));
            return QMessageBox::Ok;
        });
    int failures = 0;
    const auto expect = [&](const char* step, const char* on) {
        // First Prior Next Last New Delete Edit Save Cancel Refresh: + on, - off.
        QString marks;
        for (auto& [type, b] : button)
            marks += b->isEnabled() ? u'+' : u'-';
        const QString wanted = QString::fromLatin1(on).remove(u' ');
        const bool same = marks == wanted;
        std::printf("%-28s %s%s\n", step, qPrintable(marks),
                    same ? "" : qPrintable(QStringLiteral("  expected ") + wanted));
        failures += same ? 0 : 1;
    };
    window.show();
    //                               Fi Pr Ne La New De Ed Sa Ca Re
    expect("first row", "            -  -  +  +  +   +  +  -  -  +");
    button[nbNext]->click();
    expect("second row", "           +  +  +  +  +   +  +  -  -  +");
    button[nbLast]->click();
    expect("last row", "             +  +  -  -  +   +  +  -  -  +");
    name->setText(name->text() + QStringLiteral(" (changed)"));
    QCoreApplication::processEvents();
    expect("typing", "               -  -  -  -  -   -  -  +  +  -");
    button[nbPost]->click();
    expect("saved", "                +  +  -  -  +   +  +  -  -  +");
    model.setFilter(QStringLiteral("1 = 0"));
    model.select();
    expect("no rows", "              -  -  -  -  +   -  -  -  -  +");
    std::printf("%s\n", failures ? "FAILED" : "all buttons as the rule says");
    return failures ? 1 : 0;
}
