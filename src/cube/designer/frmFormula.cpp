#include "cube/designer/frmFormula.h"

#include "cube/designer/Campos.h"
#include "platform/os/Machine.h"
#include "platform/osui/Prompter.h"
#include "platform/pivot/NumberFormat.h"
#include "platform/pivot/engine/Formula.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const char* const kSymbols[] = {"*", "/", "+", "-", "( )", "^"};
constexpr int kParentesis = 4;
} // namespace

frmFormula::frmFormula(QWidget* parent) : QDialog(parent) {
    setObjectName("frmFormula");
    setWindowTitle("Calculated Field Editor");
    auto named = [this](QLineEdit* e, const char* name, const char* text) {
        e->setObjectName(name);
        e->setText(text);
        e->installEventFilter(this);
        return e;
    };
    txtId = named(new QLineEdit(this), "txtId", "Calculation_1");
    txtCaption = named(new QLineEdit(this), "txtCaption", "Calculation 1");
    txtFormat = named(new QLineEdit(this), "txtFormat", "");
    txtFormat->setMaxLength(int(bd::pivot::kMaxNumberFormatChars));
    txtFormula = named(new QLineEdit(this), "txtFormula", "");
    lstAvailFields = new QListWidget(this);
    lstAvailFields->setObjectName("lstAvailFields");
    cmdAceptar = new QPushButton("OK", this);
    cmdAceptar->setObjectName("cmdAceptar");
    cmdAceptar->setAutoDefault(false);

    auto* symbols = new QHBoxLayout;
    for (int i = 0; i < int(std::size(kSymbols)); ++i) {
        auto* b = new QPushButton(kSymbols[i], this);
        b->setObjectName(QStringLiteral("btnInsMathSymbol_%1").arg(i));
        b->setAutoDefault(false);
        // The selection of the formula must survive the click.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, i] { btnInsMathSymbol_Click(i); });
        btnInsMathSymbol << b;
        symbols->addWidget(b);
    }
    auto* form = new QFormLayout;
    form->addRow("Id:", txtId);
    form->addRow("Caption:", txtCaption);
    form->addRow("Format:", txtFormat);
    form->addRow("Formula:", txtFormula);
    form->addRow(QString(), symbols);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(new QLabel("(Double-click to insert into formula)", this));
    lay->addWidget(lstAvailFields, 1);
    lblQuoting =
        new QLabel("A name that starts with a digit or holds blanks, signs or brackets is written in "
                   "[ ]: [2024] - [Net-Sales]. Numbers: 0" +
                       QString(bd::os::decimalSeparator() == "," ? "," : ".") + "5, 1e-3.",
                   this);
    lblQuoting->setObjectName("lblQuoting");
    lblQuoting->setWordWrap(true);
    lay->addWidget(lblQuoting);
    lay->addWidget(cmdAceptar, 0, Qt::AlignRight);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmFormula::cmdAceptar_Click);
    connect(lstAvailFields, &QListWidget::itemDoubleClicked, this, &frmFormula::lstAvailFields_DblClick);
}

void frmFormula::cmdAceptar_Click() {
    // A measure without an identifier could never be found or overwritten again.
    bool valid = true;
    for (QLineEdit* e : {txtId, txtFormula})
        if (e->text().trimmed().isEmpty()) {
            Campos::PaintBackground(e, Campos::ColorError);
            valid = false;
        }
    if (!valid) return;
    // Only the form of the formula is checked here: which measures it names is the pivot's business.
    std::string error;
    if (!bd::pivot::engine::Formula::parse(
            txtFormula->text().toStdString(), [](const std::string&) { return 0; }, &error,
            bd::os::decimalSeparator() == ",")) {
        Campos::PaintBackground(txtFormula, Campos::ColorError);
        bd::os::MsgBox("The formula cannot be read: " + QString::fromStdString(error), bd::os::Buttons::Ok,
                       bd::os::Icon::Exclamation, "Calculated Field Editor");
        return;
    }
    Cambio = true;
    accept();
}

void frmFormula::lstAvailFields_DblClick() {
    QListWidgetItem* it = lstAvailFields->currentItem();
    if (!it) return;
    txtFormula->insert(
        QString::fromStdString(bd::pivot::engine::Formula::quoteName(it->text().toStdString())));
    txtFormula->setFocus();
}

void frmFormula::btnInsMathSymbol_Click(int index) {
    if (index < 0 || index >= int(std::size(kSymbols))) return;
    if (index == kParentesis) {
        const QString sel = txtFormula->selectedText();
        if (sel.size() >= 2) txtFormula->insert('(' + sel + ')');
    } else {
        txtFormula->insert(kSymbols[index]);
    }
    txtFormula->setFocus();
}

bool frmFormula::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn && (o == txtFormula || o == txtId))
        Campos::PaintBackground(static_cast<QWidget*>(o), Campos::ColorFree);
    return QDialog::eventFilter(o, e);
}
