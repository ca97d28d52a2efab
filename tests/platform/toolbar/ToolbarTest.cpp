#include "platform/toolbar/Toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace bd::toolbar;

TEST(Toolbar, CommandKeyTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"&Guardar Estructura", "GUARDAR ESTRUCTURA"},
        {"noGrph", "NOGRPH"},
        {"Abrir &último", "ABRIR ÚLTIMO"},
        {"Abrir Último", "ABRIR ÚLTIMO"},
        {"Imprimir Gráfico", "IMPRIMIR GRÁFICO"},
        {"Configurar Conexión", "CONFIGURAR CONEXIÓN"},
        {"&&a&", "A"},
        {"straße", "STRASSE"},
        {"", ""},
    };
    for (const auto& [name, key] : cases)
        EXPECT_EQ(CommandKey(QString::fromUtf8(name)), QString::fromUtf8(key)) << name;
}

namespace {

// What the chart band looks like after the designer built it: tool, separator, ..., combo.
struct ChartBar {
    Toolbar bar{"ABGraph"};
    Band* band = bar.addBand("Band2");
    ChartBar() {
        for (int row : {1, 3}) {
            Tool* t = band->addTool(row, row == 1 ? "Sales" : "NetCost", row == 1 ? "Sales" : "Net Cost");
            t->setIdentifier(row == 1 ? "Sales" : "Net Cost");
            band->addSeparator();
        }
        Tool* c = band->addCombo("cmbChartType", 166);
        c->setList({"None", "Column 3D", "Pie 2D"});
        c->setText("Column 3D");
    }
};

QStringList Shape(const Band* b) {
    QStringList s;
    for (Tool* t : b->tools())
        s << (t->style() == ToolStyle::Separator ? QString("|") : t->name());
    return s;
}

} // namespace

TEST(Toolbar, BandOrderAndRuntimeChanges) {
    ChartBar cb;
    EXPECT_EQ(Shape(cb.band), QStringList({"Sales", "|", "NetCost", "|", "cmbChartType"}));
    EXPECT_EQ(cb.bar.band("band2"), cb.band);
    EXPECT_EQ(cb.bar.tool(3)->identifier(), "Net Cost");
    EXPECT_EQ(cb.bar.tool("cmbChartType")->comboBox()->currentText(), "Column 3D");
    // The actions on the Qt toolbar follow the band.
    QStringList onBar;
    for (QAction* a : cb.bar.actions())
        onBar << (a->isSeparator() ? QString("|") : a->objectName());
    EXPECT_EQ(onBar, Shape(cb.band));

    cb.band->removeTool(cb.bar.tool("Sales"));
    EXPECT_EQ(Shape(cb.band), QStringList({"|", "NetCost", "|", "cmbChartType"}));
    cb.bar.clearTools();
    EXPECT_EQ(cb.band->count(), 0);
    EXPECT_TRUE(cb.bar.actions().isEmpty());
    cb.band->addCombo("cmbChartType");
    EXPECT_EQ(Shape(cb.band), QStringList({"cmbChartType"}));
}

TEST(Toolbar, ToolsAddedToAnEarlierBandStayBeforeLaterBands) {
    Toolbar ab("AB");
    Band* file = ab.addBand("&Archivo", BandKind::Menu);
    Band* main = ab.addBand("Band2");
    Band* config = ab.addBand("Bconfig");
    config->addTool(1, "&Seleccionar Campos");
    main->addTool(80, "noGrph", "Charts", ToolStyle::Check);
    main->addTool(104, "Filters", "Filters", ToolStyle::Check);
    file->addTool(2, "Abrir Último", "Open Last");
    QStringList onBar;
    for (QAction* a : ab.actions())
        onBar << a->objectName();
    EXPECT_EQ(onBar.mid(1), QStringList({"noGrph", "Filters", "&Seleccionar Campos"}));
    EXPECT_EQ(ab.tools().first()->name(), "Abrir Último");
    EXPECT_EQ(ab.tool(104)->band(), main);
}

TEST(Toolbar, ClickReachesTheFormWithTheToolAndNeverToggles) {
    Toolbar ab("AB");
    Band* b = ab.addBand("Band2");
    Tool* charts = b->addTool(80, "noGrph", "Charts", ToolStyle::Check);
    Tool* hidden = b->addTool(5, "Rank", "Sort");
    QList<Tool*> got;
    QObject::connect(&ab, &Toolbar::toolClick, [&](Tool* t) { got << t; });

    ASSERT_TRUE(ab.clickTool(charts));
    EXPECT_FALSE(charts->checked());
    EXPECT_FALSE(charts->action()->isChecked()); // the form flips it, not the toolbar
    charts->setChecked(true);
    ab.clickTool(charts);
    EXPECT_TRUE(charts->action()->isChecked());
    EXPECT_EQ(got, QList<Tool*>({charts, charts}));
    EXPECT_EQ(got.first()->key(), "NOGRPH");

    // Disabled toolbar, disabled or hidden tool: ignored.
    ab.setEnabled(false);
    EXPECT_FALSE(ab.clickTool(charts));
    ab.setEnabled(true);
    hidden->setVisible(false);
    EXPECT_FALSE(ab.clickTool(hidden));
    charts->setEnabled(false);
    EXPECT_FALSE(ab.clickTool(charts));
    EXPECT_EQ(got.size(), 2);
}

TEST(Toolbar, MouseClickOnTheButtonReportsTheTool) {
    ChartBar cb;
    cb.bar.resize(600, 40);
    cb.bar.show();
    QSignalSpy spy(&cb.bar, &Toolbar::toolClick);
    auto* button = qobject_cast<QToolButton*>(cb.bar.widgetForAction(cb.bar.tool(3)->action()));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Tool*>()->identifier(), "Net Cost");
}

TEST(Toolbar, ComboChangeOnlyOnAUserChoice) {
    ChartBar cb;
    Tool* combo = cb.bar.tool("cmbChartType");
    QList<QString> changes;
    QObject::connect(&cb.bar, &Toolbar::comboChange, [&](Tool* t) { changes << t->text(); });
    combo->setText("Pie 2D"); // the program showing a type is no change
    EXPECT_EQ(combo->comboBox()->currentText(), "Pie 2D");
    EXPECT_TRUE(changes.isEmpty());
    ASSERT_TRUE(cb.bar.chooseInCombo(combo, "None"));
    EXPECT_EQ(changes, QList<QString>({"None"}));
    EXPECT_EQ(combo->text(), "None");
    EXPECT_FALSE(cb.bar.chooseInCombo(combo, "Radar"));
    cb.bar.setEnabled(false);
    EXPECT_FALSE(cb.bar.chooseInCombo(combo, "Pie 2D"));
}

TEST(Toolbar, ChartBandGrab) {
    ChartBar cb;
    QPixmap pic(16, 16);
    pic.fill(Qt::darkCyan);
    for (Tool* t : cb.band->tools())
        if (t->style() == ToolStyle::Button) t->setPicture(QIcon(pic));
    cb.bar.tool(1)->setChecked(true);
    cb.bar.resize(520, 36);
    cb.bar.show();
    const QString out = QDir::temp().filePath("bd-toolbar-chartband.png");
    EXPECT_TRUE(cb.bar.grab().save(out));
}

TEST(Toolbar, BandRebuiltFromInsideItsOwnHandlers) {
    ChartBar cb;
    auto rebuild = [&] {
        cb.bar.clearTools();
        cb.band->addTool(2, "Cost", "Cost")->setIdentifier("Cost");
        cb.band->addSeparator();
        cb.band->addCombo("cmbChartType")->setList({"None", "Column 3D"});
    };
    QObject::connect(&cb.bar, &Toolbar::comboChange, &cb.bar, rebuild);
    QObject::connect(&cb.bar, &Toolbar::toolClick, &cb.bar, rebuild);
    QPointer<QComboBox> oldCombo = cb.bar.tool("cmbChartType")->comboBox();
    Tool* oldTool = cb.bar.tool(1);
    ASSERT_TRUE(cb.bar.chooseInCombo(cb.bar.tool("cmbChartType"), "None"));
    EXPECT_EQ(Shape(cb.band), QStringList({"Cost", "|", "cmbChartType"}));
    EXPECT_FALSE(cb.bar.clickTool(oldTool)); // a removed tool is no longer clickable
    ASSERT_TRUE(cb.bar.clickTool(cb.bar.tool(2)));
    EXPECT_EQ(Shape(cb.band), QStringList({"Cost", "|", "cmbChartType"}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(oldCombo.isNull());
}

namespace {
// The texts of a menu's entries, a submenu as "title>" and a separator as "|".
QStringList Entries(QMenu* m) {
    emit m->aboutToShow();
    QStringList out;
    for (QAction* a : m->actions())
        out << (a->isSeparator() ? QString("|")
                : a->menu()      ? a->text() + ">"
                                 : a->text() + (a->isChecked() ? "*" : "") + (a->isEnabled() ? "" : "-"));
    return out;
}
QAction* Entry(QMenu* m, const QString& text) {
    for (QAction* a : m->actions())
        if (a->text() == text) return a;
    return nullptr;
}
} // namespace

// A bar too narrow for its tools shows what fits, in order, and the rest in its overflow menu, where
// each entry does what the tool does; the states are those of the moment the menu opens.
TEST(Toolbar, ToolsThatDoNotFitAreReachedThroughTheOverflowMenu) {
    Toolbar ab("AB");
    ab.setToolButtonStyle(Qt::ToolButtonTextOnly);
    Band* file = ab.addBand("&Archivo", BandKind::Menu, "&File");
    file->addTool(1, "Abrir", "&Open");
    Band* bar = ab.addBand("Band2");
    bar->addTool(2, "Guardar", "Save");
    Tool* charts = bar->addTool(80, "noGrph", "Charts", ToolStyle::Check);
    bar->addSeparator();
    Tool* exportAction = bar->addTool(3, "Exportar", "Export");
    Tool* hidden = bar->addTool(4, "3dLine", "3dLine");
    hidden->setVisible(false);
    Tool* publish = bar->addTool(5, "WebView", "Publish");
    Tool* combo = bar->addCombo("cmbChartType", 120);
    combo->setList({"Column 3D", "Pie 2D"});
    combo->setText("Column 3D");
    QList<Tool*> clicked;
    QStringList chosen;
    QObject::connect(&ab, &Toolbar::toolClick, [&](Tool* t) { clicked << t; });
    QObject::connect(&ab, &Toolbar::comboChange, [&](Tool* t) { chosen << t->text(); });

    ab.resize(1200, 40);
    ab.show();
    EXPECT_TRUE(ab.overflowButton()->isHidden());
    EXPECT_TRUE(ab.overflowed().isEmpty());

    const int fileRight = ab.widgetForAction(ab.actions().first())->geometry().right();
    const int saveRight = ab.widgetForAction(bar->tool(2)->action())->geometry().right();
    ab.resize(saveRight + 90, 40); // "Save" and a little more
    QCoreApplication::processEvents();
    ASSERT_TRUE(ab.overflowButton()->isVisible());
    const QRect more = ab.overflowButton()->geometry();
    EXPECT_LE(more.right(), ab.width());
    // What stays on the bar is whole, before the button; the hidden tool is in neither place.
    for (QAction* a : ab.actions()) {
        if (!a->isVisible()) continue;
        QWidget* w = ab.widgetForAction(a);
        ASSERT_TRUE(w && w->isVisible()) << a->objectName().toStdString();
        EXPECT_LT(w->geometry().right(), more.left()) << a->objectName().toStdString();
    }
    EXPECT_FALSE(ab.overflowed().contains(hidden->action()));
    EXPECT_TRUE(ab.overflowed().contains(publish->action()));
    EXPECT_EQ(ab.overflowed().last(), combo->action());
    EXPECT_FALSE(hidden->action()->isVisible());
    EXPECT_TRUE(publish->visible()) << "left off the bar is not hidden";

    // Charts checked, Export disabled: the menu shows it.
    charts->setChecked(true);
    exportAction->setEnabled(false);
    QMenu* menu = ab.overflowMenu();
    const QStringList entries = Entries(menu);
    EXPECT_EQ(entries.mid(entries.indexOf("Export-")), QStringList({"Export-", "Publish", "Column 3D>"}));
    Entry(menu, "Publish")->trigger();
    EXPECT_EQ(clicked, QList<Tool*>({publish}));
    Entry(menu, "Export")->trigger(); // disabled: nothing
    EXPECT_EQ(clicked.size(), 1);
    QMenu* types = Entry(menu, "Column 3D")->menu();
    ASSERT_NE(types, nullptr);
    Entry(types, "Pie 2D")->trigger();
    EXPECT_EQ(chosen, QStringList({"Pie 2D"}));

    // So narrow that even the menu band goes: it is a submenu of the overflow menu.
    ab.resize(fileRight / 2 + ab.overflowButton()->width(), 40);
    QCoreApplication::processEvents();
    const QStringList narrow = Entries(menu);
    ASSERT_FALSE(narrow.isEmpty());
    EXPECT_EQ(narrow.first(), "&File>");
    ASSERT_NE(Entry(menu, "&File")->menu(), nullptr);
    EXPECT_EQ(Entries(Entry(menu, "&File")->menu()), QStringList({"&Open"}));

    // Room again: everything back on the bar, the hidden tool still hidden.
    ab.resize(1200, 40);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ab.overflowButton()->isHidden());
    EXPECT_TRUE(ab.overflowed().isEmpty());
    EXPECT_TRUE(publish->action()->isVisible());
    EXPECT_FALSE(hidden->action()->isVisible());
    const QString out = QDir::temp().filePath("bd-toolbar-overflow.png");
    EXPECT_TRUE(ab.grab().save(out));
}

// Tools that change while left off the bar (added, removed, shown or hidden) are laid out again.
TEST(Toolbar, ChangesWhileLeftOffTheBarAreLaidOutAgain) {
    ChartBar cb;
    cb.bar.show();
    cb.bar.resize(120, 36);
    QCoreApplication::processEvents();
    ASSERT_FALSE(cb.bar.overflowed().isEmpty());
    Tool* late = cb.band->addTool(7, "Margin", "Margin");
    QCoreApplication::processEvents();
    EXPECT_TRUE(cb.bar.overflowed().contains(late->action()));
    cb.band->removeTool(late);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cb.bar.overflowed().contains(late->action()));
    Tool* cost = cb.bar.tool(3);
    cost->setVisible(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(cb.bar.overflowed().contains(cost->action()));
    EXPECT_FALSE(cost->action()->isVisible());
    cb.bar.resize(900, 36);
    QCoreApplication::processEvents();
    EXPECT_TRUE(cb.bar.overflowed().isEmpty());
    EXPECT_FALSE(cost->action()->isVisible());
    cost->setVisible(true);
    EXPECT_TRUE(cost->action()->isVisible());
}
