#pragma once
// The designer as the scheduler window sees it: the property sheet the schedule lives in, the
// auto-close minutes, saving the cube, and the way back to the designer's settings. Campos, in the
// folder above, is one.
#include <QWidget>

class QLineEdit;
namespace bd::grid {
class Grid;
}

namespace bd::publishing {

class SchedulerDesigner : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The cube property sheet (spSave); nullptr when there is none.
    virtual bd::grid::Grid* propertySheet() const = 0;
    // The auto-close minutes box (txtAutoClose).
    virtual QLineEdit* autoCloseMinutes() const = 0;
    // Saves the cube to its file through its viewer, when it has one.
    virtual void saveCube() = 0;
    // Shows the advanced settings tab.
    virtual void cmdAdvSet_Click() = 0;
};

} // namespace bd::publishing
