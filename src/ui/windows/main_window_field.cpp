// The main window's part of plate solving: the field in the status bar, Image > Field, and the
// catalogued objects drawn over the stack (View > Annotations).

#include "main_window.h"
#include "ui_stack_window.h"

#include "core/config.h"
#include "core/messaging.h"
#include "logic/controller.h"
#include "logic/field_text.h"
#include "model/live_data.h"
#include "solving/sky_objects.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/looks/night_mode.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/sky_overlay.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QStatusBar>

namespace nightloom {

namespace {
// Presents the controller's plate solution, which may be absent, in three places: a status bar
// label, an overlay on the stack and a message box. Refreshing the field creates the label on
// first use, fills in its long and short texts and then brings the overlay into line. The overlay
// is rebuilt only when a key made of its inputs changes, so it can be asked for often. The message
// box works from its own summary of the solution.
constexpr int FIELD_UNCUT_CHARACTERS = 20;
QString degrees(double value, int decimals) { return QString::number(value, 'f', decimals) + QChar(0x00b0); }

// "RA 05h 35m 16.8s  Dec -05° 23′ 24″  1.00° × 0.75°  5.63″/px"
QString field_line(const FieldSummary& field) {
    // One arg() call with all the values, so a percent sign inside a value is not taken for a
    // further placeholder.
    return QStringLiteral("RA %1  Dec %2  %3 \u00d7 %4  %5\u2033/px")
        .arg(field.ra_text, field.dec_text, degrees(field.width_deg, 2), degrees(field.height_deg, 2),
             QString::number(field.scale_arcsec, 'f', 2));
}
// "05h35m -05°23′": where the status bar is short of room, where the telescope points, in the
// room "Field not solved" took.
QString field_centre(const FieldSummary& field) {
    // Keeps the first two parts and joins them: "05h 35m 16.8s" gives "05h35m". Seconds are cut,
    // not rounded, so 59 seconds would still read 35m.
    const auto minutes = [](const QString& sexagesimal) {
        return sexagesimal.section(QLatin1Char(' '), 0, 1).remove(QLatin1Char(' '));
    };
    return minutes(field.ra_text) + QLatin1Char(' ') + minutes(field.dec_text);
}
}  // namespace

void MainWindow::_refresh_field() {
    const std::optional<SkyWcs>& field = _controller.field();
    // The details can be opened only while there is a solution.
    _ui->action_field->setEnabled(field.has_value());
    // Made once, on the first call, and reused; the status bar owns it.
    if (!_lbl_statusbar_field) {
        _lbl_statusbar_field = new ElidedLabel(_ui->statusBar);
        _lbl_statusbar_field->setObjectName(QStringLiteral("lbl_statusbar_field"));
        _lbl_statusbar_field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Cut like its neighbours, the whole line in its tip.
        _lbl_statusbar_field->set_uncut_characters(FIELD_UNCUT_CHARACTERS);
        _ui->statusBar->addWidget(_lbl_statusbar_field);
    }
    _lbl_statusbar_field->setText(field ? field_line(summary_of(*field))
                                        : QCoreApplication::translate("MainWindow", "Field not solved"));
    // Without a field the short text is empty.
    _lbl_statusbar_field->set_short_text(field ? field_centre(summary_of(*field)) : QString());
    _show_sky_overlay();
}

void MainWindow::_show_sky_overlay() {
    const std::optional<SkyWcs>& field = _controller.field();
    // The annotations belong to the solved stack, so they are left out over a single frame or
    // another picture, even with the action checked.
    const bool wanted = field && _picture_is_stack && !_picture_is_frame && _ui->action_show_annotations->isChecked();
    const bool night = night_mode::is_active();
    // For example "83.82 -5.39 1920x1080 0" by day, ending in 1 at night. An empty key means that
    // no overlay is wanted.
    const QString key = wanted ? QStringLiteral("%1 %2 %3x%4 %5")
                                     .arg(field->crval[0], 0, 'g', 12)
                                     .arg(field->crval[1], 0, 'g', 12)
                                     .arg(_picture.width())
                                     .arg(_picture.height())
                                     .arg(night)
                               : QString();
    // Nothing the key holds has changed, so the items in the scene can stay.
    if (key == _sky_overlay_drawn) return;
    delete _sky_overlay;  // a group takes its items with it
    // Cleared before the return below, or the next call would delete the same group twice.
    _sky_overlay = nullptr;
    _sky_overlay_drawn = key;
    if (!wanted || !_image_item) return;
    _sky_overlay = make_sky_overlay(*field, _picture.size(), night);
    // There may be no overlay to add. The scene owns an added one, yet deleting it above is
    // allowed: Qt takes a destroyed item out of its scene.
    if (_sky_overlay) _image_item->scene()->addItem(_sky_overlay);
}

void MainWindow::on_action_show_annotations_toggled(bool checked) {
    // Also runs when a phone switches the annotations, as that command sets the same action; a
    // phone's choice is therefore stored too.
    _show_sky_overlay();
    config::set_show_annotations(checked);
    // A viewer page draws its own overlay from the same choice.
    if (_live_data.web_server_is_running()) _controller.remote_state_changed();
}

void MainWindow::on_action_field_triggered() {
    const std::optional<SkyWcs>& wcs = _controller.field();
    // Tested here as well, because the optional must not be read when empty.
    if (!wcs) return;
    const FieldSummary field = summary_of(*wcs);
    // The values fill the braces in order, so a translation has to keep that order. The centre
    // appears in both notations: 05h 35m 16.8s is 83.8200°, and -05° 23′ 24″ is -5.3900°.
    QString text =
        fill_placeholders(QCoreApplication::translate("MainWindow", "Centre (J2000): RA {} ({}°), Dec {} ({}°)"),
                          {field.ra_text, QString::number(field.ra_deg, 'f', 4), field.dec_text,
                           QString::number(field.dec_deg, 'f', 4)}) +
        QLatin1Char('\n') +
        fill_placeholders(QCoreApplication::translate("MainWindow", "Pixel scale: {} arcseconds"),
                          {QString::number(field.scale_arcsec, 'f', 3)}) +
        QLatin1Char('\n') +
        fill_placeholders(QCoreApplication::translate("MainWindow", "Field: {} by {} degrees"),
                          {QString::number(field.width_deg, 'f', 3), QString::number(field.height_deg, 'f', 3)}) +
        QLatin1Char('\n') +
        fill_placeholders(QCoreApplication::translate("MainWindow", "The picture's up points {} degrees east of north"),
                          {QString::number(field.rotation_deg, 'f', 2)}) +
        QLatin1Char('\n') +
        (field.mirrored ? QCoreApplication::translate("MainWindow", "Mirrored: east and west are swapped")
                        : QCoreApplication::translate("MainWindow", "Not mirrored"));
    const std::vector<solving::SkyObject> objects = solving::objects_in_field(solving::PlateSolution(*wcs));
    // With no object in the field the whole paragraph is left out; with two it reads like "In the
    // field: M42, M43".
    if (!objects.empty()) {
        QStringList names;
        for (const solving::SkyObject& object : objects) names << QString::fromStdString(object.name);
        text +=
            QStringLiteral("\n\n") + fill_placeholders(QCoreApplication::translate("MainWindow", "In the field: {}"),
                                                       {names.join(QStringLiteral(", "))});
    }
    message_box(QCoreApplication::translate("MainWindow", "Field"), text);
}

}  // namespace nightloom
