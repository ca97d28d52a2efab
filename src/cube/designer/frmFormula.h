#pragma once
// The calculated field editor: identifier, caption, number format and formula of one calculated
// measure. OK with an identifier and a formula that reads sets Cambio and closes; either one empty is
// painted light red and the editor stays, and a formula that does not read is told and painted so.
// Double-clicking a measure inserts its name as the formula reads it ([2024], [Net-Sales]).
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVector>

class frmFormula : public QDialog {
    Q_OBJECT
public:
    explicit frmFormula(QWidget* parent = nullptr);

    bool Cambio = false;

    QLineEdit* txtId;
    QLineEdit* txtCaption;
    QLineEdit* txtFormat;
    QLineEdit* txtFormula;
    QListWidget* lstAvailFields;            // visible measures, double click inserts one
    QVector<QPushButton*> btnInsMathSymbol; // "*", "/", "+", "-", "( )", "^"
    QPushButton* cmdAceptar;
    QLabel* lblQuoting; // how a formula writes a name that is not a plain word

    void cmdAceptar_Click();
    void lstAvailFields_DblClick();
    void btnInsMathSymbol_Click(int index);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};
