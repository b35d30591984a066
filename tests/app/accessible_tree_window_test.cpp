// The window's accessible tree as an assistive tool walks it, at the largest table.
#include <QAccessible>
#include <QtTest>
#include <functional>
#include <memory>

#include "app/unit1.h"
#include "platform/vcl/application.h"
#include "support/qt_test_main.h"

class AccessibleTreeWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        application_ = std::make_unique<vcl::TApplication>();
        application_->Initialize();
    }
    void cleanupTestCase() { application_.reset(); }

    void wholeTreeAtTwoThousandBasesIsSmall() {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.Edit1->setFocus();
        QTest::keyClick(form.Edit1, Qt::Key_Backspace);
        QTest::keyClicks(form.Edit1, QStringLiteral("2000"));
        QTest::mouseClick(form.Button1, Qt::LeftButton);
        QCOMPARE(form.StringGrid1->RowCount(), 2001);
        QCOMPARE(form.StringGrid1->ColCount(), 2001);

        // Every node once, as a screen reader builds its view of the window.
        int nodes = 0;
        int cells = 0;
        QAccessibleInterface* table = nullptr;
        const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            ++nodes;
            if (node->role() == QAccessible::Table) table = node;
            if (node->tableCellInterface() != nullptr) ++cells;
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                QVERIFY(child != nullptr);
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(&form));

        QVERIFY(table != nullptr);
        QCOMPARE(table->object(), static_cast<QObject*>(form.StringGrid1));
        // The 841 x 289 table shows at most 14 columns and 12 rows of its cells.
        QVERIFY2(cells > 0 && cells <= 14 * 12, qPrintable(QString::number(cells)));
        QCOMPARE(cells, table->childCount());
        QVERIFY2(nodes < cells + 50, qPrintable(QString::number(nodes)));

        // The far corner is still reachable through the table.
        QAccessibleInterface* corner = table->tableInterface()->cellAt(2000, 2000);
        QVERIFY(corner != nullptr);
        QCOMPARE(corner->text(QAccessible::Value), QStringLiteral("0"));
        QCOMPARE(table->tableInterface()->cellAt(0, 2000)->text(QAccessible::Value),
                 QStringLiteral("2000"));
    }

  private:
    std::unique_ptr<vcl::TApplication> application_;
};

ROUTEFINDER_QTEST_MAIN(AccessibleTreeWindowTest)
#include "accessible_tree_window_test.moc"
