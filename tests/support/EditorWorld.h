#pragma once
// A world with a sheet owner who may change sheets (right 2 on document type 9)
// and the editor window, opened on one of her sheets as EditPellor does.
// Header only: the tests that include it link the editor.
#include "editor/TfrPellor_Main.h"
#include "platform/db/DataSet.h"
#include "tests/support/Workstation.h"

#include <QAction>
#include <QTest>

#include <memory>

namespace pellor::test {

struct EditorWorld : World {
    explicit EditorWorld(SuiteFixture &fixture) : World(fixture)
    {
        owner = f.addUser(QStringLiteral("张三"));
        f.grantUserRight(owner, 9, 2);
    }

    // A sheet of the owner's with every right of hers on it.
    int ownSheet(const QString &no, int lines, const QVariantMap &more)
    {
        const int p = f.addSheet(no, owner, lines, more);
        f.grantSheetRights(owner, p);
        return p;
    }
    TfrPellor_Main &open(int pellor, int user = 0)
    {
        editor = std::make_unique<TfrPellor_Main>();
        editor->SetUser(user ? user : owner);
        editor->LoadQuotation(pellor);
        return *editor;
    }
    // The number of the sheet the editor shows.
    QString shown() const { return editor->Query1->value(QStringLiteral("QuoteNo")).toString(); }
    // Runs a command the way the user does; an expected message box is answered.
    void run(QAction *a, bool expectBox = false)
    {
        if (expectBox)
            dialogs.answer(ui::IdOk);
        a->trigger();
        QCOMPARE(dialogs.pending(), 0);
    }

    int owner = 0;
    std::unique_ptr<TfrPellor_Main> editor;
};

} // namespace pellor::test
