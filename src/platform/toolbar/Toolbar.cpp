#include "platform/toolbar/Toolbar.h"

#include <QAction>
#include <QActionEvent>
#include <QComboBox>
#include <QLayout>
#include <QMenu>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>
#include <QWidgetAction>

namespace bd::toolbar {

QString CommandKey(const QString& toolName) {
    QString k = toolName;
    k.remove('&');
    return k.toUpper();
}

// ---- Tool

Tool::Tool(Band* band, int id, const QString& name, const QString& caption, ToolStyle style)
    : QObject(band), band_(band), id_(id), name_(name), caption_(caption), style_(style) {
    Toolbar* bar = band->toolbar();
    if (style == ToolStyle::Combo) {
        auto* wa = new QWidgetAction(this);
        combo_ = new QComboBox;
        combo_->setObjectName(name);
        combo_->setFocusPolicy(Qt::NoFocus);
        wa->setDefaultWidget(combo_); // the action owns the combo from here on
        action_ = wa;
        QObject::connect(combo_, &QComboBox::activated, this, [this, bar](int index) {
            text_ = combo_->itemText(index);
            emit bar->comboChange(this);
        });
    } else {
        action_ = new QAction(caption, this);
        if (style == ToolStyle::Separator) action_->setSeparator(true);
        // Checkable only to show the state; triggering puts the state back, the form sets it.
        if (style == ToolStyle::Check) action_->setCheckable(true);
        QObject::connect(action_, &QAction::triggered, this, [this, bar]() {
            if (action_->isCheckable()) action_->setChecked(checked_);
            emit bar->toolClick(this);
        });
    }
    action_->setObjectName(name);
}

void Tool::setCaption(const QString& c) {
    caption_ = c;
    if (!combo_) action_->setText(c);
}

void Tool::setPicture(const QIcon& p) {
    picture_ = p;
    action_->setIcon(p);
}

void Tool::setChecked(bool c) {
    checked_ = c;
    if (!combo_ && style_ != ToolStyle::Separator) {
        // Buttons show a checked state too (the chart toolbar's radio buttons).
        action_->setCheckable(true);
        action_->setChecked(c);
    }
}

void Tool::setEnabled(bool e) {
    enabled_ = e;
    action_->setEnabled(e);
}

void Tool::setVisible(bool v) {
    visible_ = v;
    Toolbar* bar = band_->toolbar();
    bar->forgetOverflow(action_);
    action_->setVisible(v);
    bar->scheduleFit();
}

void Tool::setList(const QStringList& items) {
    list_ = items;
    syncCombo();
}

void Tool::addItem(const QString& item) {
    list_ << item;
    syncCombo();
}

void Tool::setText(const QString& t) {
    text_ = t;
    syncCombo();
}

void Tool::setWidth(int px) {
    width_ = px;
    if (combo_ && px > 0) combo_->setFixedWidth(px);
}

void Tool::syncCombo() {
    if (!combo_) return;
    const QSignalBlocker block(combo_);
    if (combo_->count() != list_.size() || [&] {
            for (int i = 0; i < list_.size(); ++i)
                if (combo_->itemText(i) != list_[i]) return true;
            return false;
        }()) {
        combo_->clear();
        combo_->addItems(list_);
    }
    combo_->setCurrentIndex(int(list_.indexOf(text_)));
}

// ---- Band

Band::Band(Toolbar* bar, const QString& name, BandKind kind, const QString& caption)
    : QObject(bar), bar_(bar), name_(name), caption_(caption.isEmpty() ? name : caption), kind_(kind) {
    if (kind == BandKind::Menu) {
        menu_ = new QMenu(bar);
        menu_->setTitle(caption_); // its title in the overflow menu
        menuButton_ = new QToolButton;
        menuButton_->setText(caption_);
        menuButton_->setMenu(menu_);
        menuButton_->setPopupMode(QToolButton::InstantPopup);
        menuButtonAction_ = bar->insertWidget(bar->actionAfter(this), menuButton_);
    }
}

QAction* Band::firstBarAction() const {
    if (kind_ == BandKind::Menu) return menuButtonAction_;
    return tools_.isEmpty() ? nullptr : tools_.first()->action();
}

void Band::place(Tool* t) {
    if (kind_ == BandKind::Menu)
        menu_->addAction(t->action());
    else
        bar_->insertAction(bar_->actionAfter(this), t->action());
    tools_ << t;
}

Tool* Band::addTool(int id, const QString& name, const QString& caption, ToolStyle style) {
    if (style == ToolStyle::Separator) return addSeparator();
    if (style == ToolStyle::Combo) return addCombo(name);
    auto* t = new Tool(this, id, name, caption, style);
    place(t);
    return t;
}

Tool* Band::addSeparator() {
    auto* t = new Tool(this, 0, QString(), QString(), ToolStyle::Separator);
    place(t);
    return t;
}

Tool* Band::addCombo(const QString& name, int widthPx) {
    auto* t = new Tool(this, 0, name, QString(), ToolStyle::Combo);
    t->setWidth(widthPx);
    place(t);
    return t;
}

void Band::removeTool(Tool* tool) {
    if (!tool || !tools_.removeOne(tool)) return;
    bar_->forgetOverflow(tool->action());
    if (menu_) menu_->removeAction(tool->action());
    bar_->removeAction(tool->action());
    // Later: the band is often rebuilt from inside the tool's own click or change handler.
    tool->deleteLater();
}

void Band::clear() {
    while (!tools_.isEmpty())
        removeTool(tools_.last());
}

Tool* Band::tool(int id) const {
    for (Tool* t : tools_)
        if (t->id() == id && t->style() != ToolStyle::Separator) return t;
    return nullptr;
}

Tool* Band::tool(const QString& name) const {
    for (Tool* t : tools_)
        if (t->name() == name && t->style() != ToolStyle::Separator) return t;
    return nullptr;
}

// ---- Toolbar

Toolbar::Toolbar(const QString& objectName, QWidget* parent) : QToolBar(parent) {
    setObjectName(objectName);
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A child of the bar outside its layout, placed by fitTools: the bar's actions stay its tools.
    overflowMenu_ = new QMenu(this);
    overflowMenu_->setObjectName("overflowMenu");
    connect(overflowMenu_, &QMenu::aboutToShow, this, &Toolbar::fillOverflowMenu);
    overflow_ = new QToolButton(this);
    overflow_->setObjectName("overflow");
    overflow_->setText(QStringLiteral("\u00BB"));
    overflow_->setToolTip(tr("More tools"));
    overflow_->setAutoRaise(true);
    overflow_->setPopupMode(QToolButton::InstantPopup);
    overflow_->setMenu(overflowMenu_);
    overflow_->hide();
}

Band* Toolbar::addBand(const QString& name, BandKind kind, const QString& caption) {
    if (Band* b = band(name)) return b;
    // Registered first so that a menu band's button lands after the bands before it.
    auto* b = new Band(this, name, kind, caption);
    bands_ << b;
    return b;
}

Band* Toolbar::band(const QString& name) const {
    for (Band* b : bands_)
        if (b->name().compare(name, Qt::CaseInsensitive) == 0) return b;
    return nullptr;
}

QList<Tool*> Toolbar::tools() const {
    QList<Tool*> all;
    for (Band* b : bands_)
        all += b->tools();
    return all;
}

Tool* Toolbar::tool(int id) const {
    for (Band* b : bands_)
        if (Tool* t = b->tool(id)) return t;
    return nullptr;
}

Tool* Toolbar::tool(const QString& name) const {
    for (Band* b : bands_)
        if (Tool* t = b->tool(name)) return t;
    return nullptr;
}

void Toolbar::clearTools() {
    for (Band* b : bands_)
        b->clear();
}

QAction* Toolbar::actionAfter(const Band* band) const {
    const qsizetype at = bands_.indexOf(const_cast<Band*>(band));
    if (at < 0) return nullptr; // a band being created goes last
    for (qsizetype i = at + 1; i < bands_.size(); ++i)
        if (QAction* a = bands_[i]->firstBarAction()) return a;
    return nullptr;
}

bool Toolbar::reachable(const Tool* tool) const {
    return tool && tool->band()->toolbar() == this &&
           tool->band()->tools().contains(const_cast<Tool*>(tool)) && isEnabled() && tool->enabled() &&
           tool->visible();
}

bool Toolbar::clickTool(Tool* tool) {
    if (!reachable(tool) || tool->style() == ToolStyle::Separator || tool->style() == ToolStyle::Combo)
        return false;
    tool->action()->trigger();
    return true;
}

bool Toolbar::chooseInCombo(Tool* tool, const QString& text) {
    if (!reachable(tool) || tool->style() != ToolStyle::Combo) return false;
    const int index = int(tool->list().indexOf(text));
    if (index < 0) return false;
    tool->comboBox()->setCurrentIndex(index);
    emit tool->comboBox()->activated(index);
    return true;
}

// ---- overflow

Tool* Toolbar::toolOf(const QAction* a) const {
    for (Band* b : bands_)
        for (Tool* t : b->tools())
            if (t->action() == a) return t;
    return nullptr;
}

Band* Toolbar::menuBandOf(const QAction* a) const {
    for (Band* b : bands_)
        if (b->kind() == BandKind::Menu && b->menuButtonAction_ == a) return b;
    return nullptr;
}

QList<QAction*> Toolbar::overflowed() const {
    QList<QAction*> out;
    for (QAction* a : actions())
        if (parked_.contains(a)) out << a;
    return out;
}

void Toolbar::forgetOverflow(QAction* a) {
    if (parked_.remove(a)) scheduleFit();
}

void Toolbar::scheduleFit() {
    if (fitting_ || fitPending_) return;
    fitPending_ = true;
    QMetaObject::invokeMethod(this, &Toolbar::fitTools, Qt::QueuedConnection);
}

void Toolbar::resizeEvent(QResizeEvent* e) {
    QToolBar::resizeEvent(e);
    fitTools();
}

void Toolbar::actionEvent(QActionEvent* e) {
    QToolBar::actionEvent(e);
    if (e->type() == QEvent::ActionRemoved) parked_.remove(e->action());
    scheduleFit();
}

void Toolbar::fitTools() {
    if (fitting_) return;
    fitting_ = true;
    fitPending_ = false;
    // Everything left off comes back first, so each item is measured as the bar shows it.
    for (QAction* a : std::as_const(parked_))
        a->setVisible(true);
    parked_.clear();
    QList<QAction*> items;
    QList<int> widths;
    for (QAction* a : actions()) {
        QWidget* w = widgetForAction(a);
        if (!a->isVisible() || !w) continue;
        items << a;
        widths << w->sizeHint().width();
    }
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    const int spacing = layout() ? std::max(layout()->spacing(), 0) : 0;
    // A pixel or two to spare: the bar's own layout must never run out of room itself.
    const int room = width() - m.left() - m.right() - 2;
    int total = 0;
    for (int i = 0; i < widths.size(); ++i)
        total += widths[i] + (i ? spacing : 0);
    if (total <= room || items.isEmpty()) {
        overflow_->hide();
        fitting_ = false;
        return;
    }
    const QSize button = overflow_->sizeHint();
    const int shown = room - button.width() - spacing;
    int used = 0, keep = 0;
    while (keep < items.size()) {
        const int need = used + (keep ? spacing : 0) + widths[keep];
        if (need > shown) break;
        used = need;
        ++keep;
    }
    // A separator does not end the bar.
    while (keep > 0 && items[keep - 1]->isSeparator())
        --keep;
    for (int i = keep; i < items.size(); ++i) {
        parked_.insert(items[i]);
        items[i]->setVisible(false);
    }
    const int h = std::max(button.height(), height() - m.top() - m.bottom());
    overflow_->setGeometry(width() - m.right() - button.width(), (height() - h) / 2, button.width(), h);
    overflow_->show();
    overflow_->raise();
    fitting_ = false;
}

void Toolbar::fillOverflowMenu() {
    overflowMenu_->clear();
    for (QMenu* sub : overflowMenu_->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        sub->deleteLater();
    const bool barEnabled = isEnabled();
    for (QAction* a : overflowed()) {
        if (Band* b = menuBandOf(a)) {
            overflowMenu_->addMenu(b->menu_);
            continue;
        }
        Tool* t = toolOf(a);
        if (!t) continue;
        const QPointer<Tool> guard(t);
        switch (t->style()) {
        case ToolStyle::Separator:
            overflowMenu_->addSeparator();
            break;
        case ToolStyle::Combo: {
            auto* sub = new QMenu(t->text().isEmpty() ? t->name() : t->text(), overflowMenu_);
            sub->setEnabled(barEnabled && t->enabled());
            for (const QString& item : t->list()) {
                QAction* c = sub->addAction(item);
                c->setCheckable(true);
                c->setChecked(item == t->text());
                connect(c, &QAction::triggered, this, [this, guard, item] {
                    if (guard) chooseInCombo(guard, item);
                });
            }
            overflowMenu_->addMenu(sub);
            break;
        }
        default: {
            QAction* p = overflowMenu_->addAction(t->picture(), t->caption());
            if (t->style() == ToolStyle::Check || t->checked()) {
                p->setCheckable(true);
                p->setChecked(t->checked());
            }
            p->setEnabled(barEnabled && t->enabled());
            connect(p, &QAction::triggered, this, [this, guard] {
                if (guard) clickTool(guard);
            });
            break;
        }
        }
    }
}

} // namespace bd::toolbar
