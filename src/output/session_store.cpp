/*
 * Saves a stacking session into a folder and brings it back. The pixel planes go into a FITS file;
 * everything else goes into a JSON manifest that names that file and records its size and shape.
 * Each part of the session has a pair of functions, one to write its JSON and one to read it,
 * whose keys must match. Saving writes the planes first, then replaces the manifest, then deletes
 * older plane files, so a manifest on disk names a finished file. Loading goes from manifest to
 * planes to cross-checks, and failures are thrown as SessionStoreError.
 */
#include "session_store.h"

#include "core/trace.h"
#include "model/array_utils.h"
#include "model/program_names.h"

#include <fitsio.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <unistd.h>

namespace nightloom {

namespace {

constexpr const char* LOGGER_NAME = "nightloom.session";
// Written to the manifest and compared on reading, so that some other JSON file of the same name
// is refused.
constexpr const char* FORMAT = "nightloom-session";
// Raised whenever a field changes meaning or goes: an older program's state is not guessed at.
constexpr int FORMAT_VERSION = 1;
const QString MANIFEST = QStringLiteral("manifest.json");
const QString FOLDER = QStringLiteral("session");

// Doubles go through JSON as their shortest exact text (Qt's), so that they come back bit for bit.
QJsonArray numbers(const std::vector<double>& values) {
    QJsonArray array;
    for (const double value : values) array.append(value);
    return array;
}

// A missing key or a value that is no array gives an empty list, not an error; callers that need a
// fixed count check it themselves, as field_of does.
std::vector<double> numbers_of(const QJsonValue& value) {
    std::vector<double> values;
    for (const auto& item : value.toArray()) values.push_back(item.toDouble());
    return values;
}

QJsonArray points(const stelmatch::ControlPoints& positions) {
    QJsonArray array;
    for (const cv::Point2d& p : positions) array.append(QJsonArray{p.x, p.y});
    return array;
}

// Reads the [x, y] pairs that points wrote, in the same order; a coordinate missing from a pair
// becomes 0.
stelmatch::ControlPoints points_of(const QJsonValue& value) {
    stelmatch::ControlPoints positions;
    for (const auto& item : value.toArray()) {
        const QJsonArray p = item.toArray();
        positions.emplace_back(p.at(0).toDouble(), p.at(1).toDouble());
    }
    return positions;
}

// A figure that was not measured leaves no key at all, so optional_of can tell it from a measured
// zero.
void put(QJsonObject& object, const char* key, const std::optional<double>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}

// Only a JSON number counts as a value: a missing key, a null or a text gives nullopt, while a
// stored 0 comes back as 0.
std::optional<double> optional_of(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() ? std::optional(value.toDouble()) : std::nullopt;
}

// The star count, background and noise are always written; the optional figures appear only when
// they hold a value. A figure added here has to be added to quality_of under the same key, or it
// is lost on loading.
QJsonObject quality_json(const FrameQuality& q) {
    QJsonObject object{{"stars", q.star_count}, {"background", numbers(q.background)}, {"noise", numbers(q.noise)}};
    put(object, "fwhm", q.fwhm);
    put(object, "fwhm_arcsec", q.fwhm_arcsec);
    put(object, "eccentricity", q.eccentricity);
    if (q.match_count) object.insert(QStringLiteral("matches"), *q.match_count);
    put(object, "shift_x", q.shift_x);
    put(object, "shift_y", q.shift_y);
    put(object, "rotation", q.rotation);
    put(object, "transparency", q.transparency);
    put(object, "transparency_baseline", q.transparency_baseline);
    return object;
}

FrameQuality quality_of(const QJsonObject& object) {
    FrameQuality q;
    q.star_count = object.value(QStringLiteral("stars")).toInt();
    q.background = numbers_of(object.value(QStringLiteral("background")));
    q.noise = numbers_of(object.value(QStringLiteral("noise")));
    q.fwhm = optional_of(object, "fwhm");
    q.fwhm_arcsec = optional_of(object, "fwhm_arcsec");
    q.eccentricity = optional_of(object, "eccentricity");
    // JSON has one number type, so the count passes through a double; an int fits into it exactly.
    if (const auto matches = optional_of(object, "matches")) q.match_count = static_cast<int>(*matches);
    q.shift_x = optional_of(object, "shift_x");
    q.shift_y = optional_of(object, "shift_y");
    q.rotation = optional_of(object, "rotation");
    q.transparency = optional_of(object, "transparency");
    q.transparency_baseline = optional_of(object, "transparency_baseline");
    return q;
}

// report_of finds a verdict by comparing codes with this list. A verdict missing here can be
// saved, but the session holding it is then refused on loading.
constexpr FrameVerdict ALL_VERDICTS[] = {FrameVerdict::reference, FrameVerdict::accepted, FrameVerdict::rejected,
                                         FrameVerdict::failed,    FrameVerdict::dropped,  FrameVerdict::duplicate,
                                         FrameVerdict::late};

// Times are stored in UTC to the millisecond, so a session reads the same after the computer's
// time zone changes.
QString time_text(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }
// A missing or malformed text gives an invalid QDateTime, not an error.
QDateTime time_of(const QJsonValue& value) { return QDateTime::fromString(value.toString(), Qt::ISODateWithMs); }

QJsonObject report_json(const FrameReport& report) {
    QJsonObject object{{"frame", report.frame},
                       {"verdict", verdict_code(report.verdict)},
                       {"reason", report.reason},
                       {"figures", quality_json(report.quality)},
                       {"arrived", time_text(report.arrived)}};
    // The key is left out for a frame without a filter; report_of reads its absence as an empty
    // name.
    if (!report.filter.isEmpty()) object.insert(QStringLiteral("filter"), report.filter);
    return object;
}

// The frame's name is read first because the error about an unknown verdict quotes it. That error
// makes the whole load fail, whereas missing texts and figures only come back empty or zero.
FrameReport report_of(const QJsonObject& object) {
    FrameReport report;
    report.frame = object.value(QStringLiteral("frame")).toString();
    report.reason = object.value(QStringLiteral("reason")).toString();
    report.filter = object.value(QStringLiteral("filter")).toString();
    report.quality = quality_of(object.value(QStringLiteral("figures")).toObject());
    // Absent from sessions saved before arrivals were kept: the log then gives one.
    report.arrived = time_of(object.value(QStringLiteral("arrived")));
    const QString code = object.value(QStringLiteral("verdict")).toString();
    bool known = false;
    for (const FrameVerdict verdict : ALL_VERDICTS)
        if (verdict_code(verdict) == code) {
            report.verdict = verdict;
            known = true;
        }
    if (!known)
        throw SessionStoreError(QStringLiteral("frame %1 has an unknown verdict \"%2\"").arg(report.frame, code));
    return report;
}

QJsonObject record_json(const StackRecord& record) {
    return {{"frames", record.frame_count},
            {"exposure", record.total_exposure},
            {"exposure_known", record.exposure_known},
            {"first_frame_start", time_text(record.first_frame_start)},
            {"last_frame_end", time_text(record.last_frame_end)}};
}

// Missing counts and exposures read as 0 and missing times as invalid. exposure_known is kept
// apart from the exposure itself, so that a total of 0 seconds is not mistaken for an unknown one.
StackRecord record_of(const QJsonObject& object) {
    StackRecord record;
    record.frame_count = object.value(QStringLiteral("frames")).toInt();
    record.total_exposure = object.value(QStringLiteral("exposure")).toDouble();
    record.exposure_known = object.value(QStringLiteral("exposure_known")).toBool();
    record.first_frame_start = time_of(object.value(QStringLiteral("first_frame_start")));
    record.last_frame_end = time_of(object.value(QStringLiteral("last_frame_end")));
    return record;
}

QJsonObject choices_json(const StackChoices& c) {
    const StackingSettings& s = c.settings;
    QJsonObject object{{"mode", c.mode == StackingMode::sum ? "sum" : "mean"},
                       {"align", c.align},
                       {"sigma_clipping", c.sigma_clipping},
                       {"minimum_match_count", s.minimum_match_count},
                       {"fwhm_factor", s.quality_limits.fwhm_factor},
                       {"star_fraction", s.quality_limits.star_fraction},
                       {"background_factor", s.quality_limits.background_factor},
                       {"transparency", s.quality_limits.transparency},
                       {"pixel_size_um", s.optics.pixel_size_um},
                       {"focal_length_mm", s.optics.focal_length_mm}};
    // Written only when a choice was made: on, off and unset are three different states.
    if (s.quality_gate) object.insert(QStringLiteral("quality_gate"), *s.quality_gate);
    return object;
}

// Mirrors choices_json, with a fallback for keys that are absent: alignment defaults to on, sigma
// clipping to off, the match count to the value StackingSettings starts with, and the limits and
// optics to 0.
StackChoices choices_of(const QJsonObject& o) {
    StackChoices c;
    // Anything but "sum", a missing key included, is read as mean.
    c.mode =
        o.value(QStringLiteral("mode")).toString() == QStringLiteral("sum") ? StackingMode::sum : StackingMode::mean;
    c.align = o.value(QStringLiteral("align")).toBool(true);
    c.sigma_clipping = o.value(QStringLiteral("sigma_clipping")).toBool();
    StackingSettings& s = c.settings;
    s.minimum_match_count = o.value(QStringLiteral("minimum_match_count")).toInt(s.minimum_match_count);
    // The type is tested first because toBool would turn a missing key into false, and unset would
    // come back as switched off.
    if (o.value(QStringLiteral("quality_gate")).isBool())
        s.quality_gate = o.value(QStringLiteral("quality_gate")).toBool();
    s.quality_limits.fwhm_factor = o.value(QStringLiteral("fwhm_factor")).toDouble();
    s.quality_limits.star_fraction = o.value(QStringLiteral("star_fraction")).toDouble();
    s.quality_limits.background_factor = o.value(QStringLiteral("background_factor")).toDouble();
    s.quality_limits.transparency = o.value(QStringLiteral("transparency")).toDouble();
    s.optics.pixel_size_um = o.value(QStringLiteral("pixel_size_um")).toDouble();
    s.optics.focal_length_mm = o.value(QStringLiteral("focal_length_mm")).toDouble();
    return c;
}

// The star positions are kept as one list per ratio, and each light entry as a triple of x, y and
// flux. The anchors are written only if the stack has them.
QJsonObject reference_json(const SavedStack& stack) {
    QJsonArray stars;
    for (const auto& [ratio, positions] : stack.reference_stars)
        stars.append(QJsonObject{{"ratio", ratio}, {"positions", points(positions)}});
    QJsonArray light;
    for (const StarLight& star : stack.reference_light)
        light.append(QJsonArray{star.position.x, star.position.y, star.flux});
    QJsonObject object{{"report", report_json(stack.reference_report)}, {"stars", stars}, {"light", light}};
    if (stack.reference_anchors)
        object.insert(QStringLiteral("anchors"), QJsonObject{{"positions", points(stack.reference_anchors->positions)},
                                                             {"window_sigma", stack.reference_anchors->window_sigma}});
    return object;
}

// Adds to the lists in stack instead of replacing them, so it expects a freshly made SavedStack,
// as read_stack's callers pass.
void read_reference(const QJsonObject& object, SavedStack& stack) {
    stack.reference_report = report_of(object.value(QStringLiteral("report")).toObject());
    for (const auto& item : object.value(QStringLiteral("stars")).toArray()) {
        const QJsonObject subset = item.toObject();
        // The ratio is a double used as a key. It must come back exactly as saved for a later
        // lookup with the same ratio to find its list, which the exact number text in the JSON
        // provides.
        stack.reference_stars[subset.value(QStringLiteral("ratio")).toDouble()] =
            points_of(subset.value(QStringLiteral("positions")));
    }
    for (const auto& item : object.value(QStringLiteral("light")).toArray()) {
        const QJsonArray star = item.toArray();
        stack.reference_light.push_back({{star.at(0).toDouble(), star.at(1).toDouble()}, star.at(2).toDouble()});
    }
    // Without an anchors object the optional stays empty, which is not the same as anchors with no
    // positions.
    if (const QJsonValue anchors = object.value(QStringLiteral("anchors")); anchors.isObject())
        stack.reference_anchors =
            stelmatch::AnchorStars{points_of(anchors.toObject().value(QStringLiteral("positions"))),
                                   anchors.toObject().value(QStringLiteral("window_sigma")).toDouble()};
}

// stack_json writes this key in every case, so an unknown pointing becomes an explicit null;
// pointing_of treats null and a missing key alike.
QJsonValue pointing_json(const std::optional<StackPointing>& pointing) {
    if (!pointing) return QJsonValue(QJsonValue::Null);
    return QJsonObject{{"ra", pointing->ra_deg},
                       {"dec", pointing->dec_deg},
                       {"field", pointing->field_deg},
                       {"field_assumed", pointing->field_assumed}};
}

std::optional<StackPointing> pointing_of(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    return StackPointing{object.value(QStringLiteral("ra")).toDouble(), object.value(QStringLiteral("dec")).toDouble(),
                         object.value(QStringLiteral("field")).toDouble(),
                         object.value(QStringLiteral("field_assumed")).toBool()};
}

// history is written even when empty. reference and night are optional, and their absence from the
// object is what tells gate_of that they were not set.
QJsonObject gate_json(const QualityGate::Memory& gate) {
    QJsonArray history;
    for (const FrameQuality& quality : gate.history) history.append(quality_json(quality));
    QJsonObject object{{"history", history}};
    if (gate.reference) object.insert(QStringLiteral("reference"), quality_json(*gate.reference));
    if (gate.night) {
        QJsonArray night;
        for (const FrameQuality& quality : *gate.night) night.append(quality_json(quality));
        object.insert(QStringLiteral("night"), night);
    }
    return object;
}

QualityGate::Memory gate_of(const QJsonObject& object) {
    QualityGate::Memory gate;
    for (const auto& item : object.value(QStringLiteral("history")).toArray())
        gate.history.push_back(quality_of(item.toObject()));
    if (const QJsonValue reference = object.value(QStringLiteral("reference")); reference.isObject())
        gate.reference = quality_of(reference.toObject());
    // An empty array still makes a list: the gate then has a night with no frames in it, which
    // differs from having no night.
    if (const QJsonValue night = object.value(QStringLiteral("night")); night.isArray()) {
        gate.night.emplace();
        for (const auto& item : night.toArray()) gate.night->push_back(quality_of(item.toObject()));
    }
    return gate;
}

// What one filter's stack holds beside its planes; the lead's stands in the manifest itself.
QJsonObject stack_json(const SavedStack& stack) {
    // The planes themselves are not in here; has_reference_plane only notes whether this stack
    // keeps the reference plane, so that read_planes can give it back to the right stacks.
    QJsonObject object{{"object", stack.object},
                       {"pointing", pointing_json(stack.pointing)},
                       {"filter", stack.filter},
                       {"joined", stack.joined},
                       {"has_reference_plane", !stack.reference_plane.empty()},
                       {"size", stack.size},
                       {"continued", stack.continued},
                       {"lone_reference_failures", stack.lone_reference_failures},
                       {"measured_frames", stack.measured_frames},
                       {"noise_variance_sum", numbers(stack.noise_variance_sum)},
                       {"record", record_json(stack.record)},
                       {"reference", reference_json(stack)},
                       {"gate", gate_json(stack.gate)}};
    return object;
}

// Fills everything but the planes, which read_planes loads later. For the lead stack the object is
// the manifest itself, for another filter its entry in other_filters. Lists are appended to, so
// stack must be new.
void read_stack(const QJsonObject& object, SavedStack& stack) {
    stack.object = object.value(QStringLiteral("object")).toString();
    stack.pointing = pointing_of(object.value(QStringLiteral("pointing")));
    stack.filter = object.value(QStringLiteral("filter")).toString();
    stack.joined = object.value(QStringLiteral("joined")).toBool();
    stack.size = object.value(QStringLiteral("size")).toInt();
    stack.continued = object.value(QStringLiteral("continued")).toBool();
    stack.lone_reference_failures = object.value(QStringLiteral("lone_reference_failures")).toInt();
    stack.measured_frames = object.value(QStringLiteral("measured_frames")).toInt();
    stack.noise_variance_sum = numbers_of(object.value(QStringLiteral("noise_variance_sum")));
    stack.record = record_of(object.value(QStringLiteral("record")).toObject());
    read_reference(object.value(QStringLiteral("reference")).toObject(), stack);
    stack.gate = gate_of(object.value(QStringLiteral("gate")).toObject());
}

// Flattens the triangle of terms with p + q up to the order, row by row. Order 2 gives six
// numbers, for (0,0), (0,1), (0,2), (1,0), (1,1) and (2,0). The indexes are not stored, so
// polynomial_of has to walk in the same order.
QJsonObject polynomial_json(const SipPolynomial& polynomial) {
    QJsonArray terms;
    for (int p = 0; p <= polynomial.order; ++p)
        for (int q = 0; p + q <= polynomial.order; ++q) terms.append(polynomial.terms[p][q]);
    return {{"order", polynomial.order}, {"terms", terms}};
}

SipPolynomial polynomial_of(const QJsonObject& object) {
    SipPolynomial polynomial;
    // Limits the order read from the file, so that p and q stay below MAX_ORDER when they index
    // the terms; a missing order becomes 0.
    polynomial.order = std::clamp(object.value(QStringLiteral("order")).toInt(), 0, SipPolynomial::MAX_ORDER - 1);
    const QJsonArray terms = object.value(QStringLiteral("terms")).toArray();
    // Runs through the flat list in step with the two loops; reading past its end gives 0 for the
    // terms that are missing.
    qsizetype next = 0;
    for (int p = 0; p <= polynomial.order; ++p)
        for (int q = 0; p + q <= polynomial.order; ++q) polynomial.terms[p][q] = terms.at(next++).toDouble();
    return polynomial;
}

// The 2 x 2 CD matrix is flattened row by row into four numbers, and field_of rebuilds it in that
// order.
QJsonObject field_json(const SkyWcs& wcs) {
    return {{"crval", QJsonArray{wcs.crval[0], wcs.crval[1]}},
            {"crpix", QJsonArray{wcs.crpix[0], wcs.crpix[1]}},
            {"cd", QJsonArray{wcs.cd[0][0], wcs.cd[0][1], wcs.cd[1][0], wcs.cd[1][1]}},
            {"a", polynomial_json(wcs.a)},
            {"b", polynomial_json(wcs.b)},
            {"ap", polynomial_json(wcs.ap)},
            {"bp", polynomial_json(wcs.bp)},
            {"width", wcs.image_width},
            {"height", wcs.image_height}};
}

SkyWcs field_of(const QJsonObject& object) {
    const std::vector<double> crval = numbers_of(object.value(QStringLiteral("crval")));
    const std::vector<double> crpix = numbers_of(object.value(QStringLiteral("crpix")));
    const std::vector<double> cd = numbers_of(object.value(QStringLiteral("cd")));
    // The fixed indexes below need exactly these counts. A short or missing list would otherwise
    // be read beyond its end, so the load is refused instead.
    if (crval.size() != 2 || crpix.size() != 2 || cd.size() != 4)
        throw SessionStoreError(QStringLiteral("its solved field is incomplete"));
    SkyWcs wcs;
    wcs.crval = {crval[0], crval[1]};
    wcs.crpix = {crpix[0], crpix[1]};
    wcs.cd = {{{cd[0], cd[1]}, {cd[2], cd[3]}}};
    wcs.a = polynomial_of(object.value(QStringLiteral("a")).toObject());
    wcs.b = polynomial_of(object.value(QStringLiteral("b")).toObject());
    wcs.ap = polynomial_of(object.value(QStringLiteral("ap")).toObject());
    wcs.bp = polynomial_of(object.value(QStringLiteral("bp")).toObject());
    wcs.image_width = object.value(QStringLiteral("width")).toInt();
    wcs.image_height = object.value(QStringLiteral("height")).toInt();
    return wcs;
}

// ---- the planes ----

struct Plane {
    // Stored as EXTNAME; read_plane finds the plane by it, so a changed name makes saved sessions
    // unreadable.
    const char* name;
    // The sample type in the file, in cfitsio's terms.
    int bitpix;
    // The sample type in memory. It must match the matrix given to write_plane and the type
    // read_plane allocates, since cfitsio sees only a bare pointer.
    int datatype;
};
constexpr Plane STACK_PLANE{"STACK", FLOAT_IMG, TFLOAT};
// FITS has no unsigned 16-bit type of its own: cfitsio stores these samples with an offset of
// 32768 and takes it off again on reading, so counts up to 65535 survive.
constexpr Plane COUNTS_PLANE{"COVERAGE", USHORT_IMG, TUSHORT};
constexpr Plane REFERENCE_PLANE{"REFPLANE", FLOAT_IMG, TFLOAT};

// Gives cfitsio's short text for a status; FLEN_STATUS is the buffer size the library asks for.
QString fits_reason(int status) {
    char reason[FLEN_STATUS] = {};
    fits_get_errstatus(status, reason);
    return QString::fromLatin1(reason);
}

// The lead stack's planes are of version 1, the other filters' of 2 on, each with its FILTER:
// other tools find a filter's stack by name and version, or by FILTER.
void write_plane(fitsfile* file, const Plane& plane, const cv::Mat& array, int& status, int version = 1,
                 const QString& filter = {}) {
    // The samples are handed over as one block, so a matrix with gaps between its rows is copied
    // first.
    const cv::Mat data = array.isContinuous() ? array : array.clone();
    const std::vector<int> shape = arrays::shape(data);
    // FITS counts the fastest axis first: shape 3 x 1000 x 1500 becomes 1500, 1000, 3, and
    // read_plane turns it round again.
    std::vector<long> axes(shape.rbegin(), shape.rend());
    fits_create_img(file, plane.bitpix, static_cast<int>(axes.size()), axes.data(), &status);
    fits_update_key_str(file, "EXTNAME", const_cast<char*>(plane.name), nullptr, &status);
    // Version 1 needs no card, because cfitsio takes a missing EXTVER as 1 when it looks for a
    // plane by name.
    if (version > 1) fits_update_key_lng(file, "EXTVER", version, nullptr, &status);
    if (!filter.isEmpty()) {
        const QByteArray text = filter.toUtf8();
        fits_update_key_str(file, "FILTER", const_cast<char*>(text.constData()), nullptr, &status);
    }
    fits_write_img(file, plane.datatype, 1, static_cast<LONGLONG>(data.total()), const_cast<uchar*>(data.data),
                   &status);
}

// Finds a plane by name and version, takes its shape from the file and reads its samples into a
// new array. Once status is set, by this call or an earlier one, it returns an empty matrix, so
// the caller can read several planes in a row and check status once at the end.
cv::Mat read_plane(fitsfile* file, const Plane& plane, int cv_type, int& status, int version = 1) {
    fits_movnam_hdu(file, IMAGE_HDU, const_cast<char*>(plane.name), version, &status);
    int dims = 0;
    long axes[3] = {};
    fits_get_img_dim(file, &dims, &status);
    // Two dimensions are a grey plane, three a colour one. Another number is no cfitsio error, so
    // BAD_NAXIS is set to make the caller see a failure; the limit also keeps the count within
    // axes[3].
    if (status || dims < 2 || dims > 3) {
        if (!status) status = BAD_NAXIS;
        return {};
    }
    fits_get_img_size(file, dims, axes, &status);
    std::vector<int> shape;
    // Walks the axes backwards: 1500, 1000, 3 in the file gives the shape 3 x 1000 x 1500.
    for (int axis = dims - 1; axis >= 0; --axis) shape.push_back(static_cast<int>(axes[axis]));
    cv::Mat array = arrays::make(shape, cv_type);
    // The null pointer for the null value turns off cfitsio's replacement of undefined samples, so
    // NaN pixels arrive as NaN.
    fits_read_img(file, plane.datatype, 1, static_cast<LONGLONG>(array.total()), nullptr, array.data, nullptr, &status);
    return array;
}

// The lead stack holds version 1, so the first other filter, index 0, gets version 2 and the next
// one 3. Writing and reading both count by position in other_filters, whose order the manifest
// must therefore keep.
int other_version(std::size_t index) { return static_cast<int>(index) + 2; }

// The reference's search plane is one picture, whichever filter's stacks still keep it: it is
// saved once.
cv::Mat saved_reference_plane(const SavedStack& stack) {
    // The lead's copy is taken first, then the first one found among the other filters. An empty
    // matrix means no stack keeps the plane, and then none is written.
    if (!stack.reference_plane.empty()) return stack.reference_plane;
    for (const SavedStack& other : stack.other_filters)
        if (!other.reference_plane.empty()) return other.reference_plane;
    return {};
}

// Written through the page cache to the disk before it is named in a manifest: a power cut
// must not leave a manifest that points at a file the disk never got.
bool flush_to_disk(const QString& path) {
    // cfitsio has closed the file by now, so it is opened again; ReadWrite does not truncate it,
    // and fsync flushes the file's data whichever descriptor wrote it.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && ::fsync(file.handle()) == 0;
}

// Writes the planes of all filters into one file, then flushes it. It either leaves a complete
// file at path or removes what it wrote and throws. The first plane becomes the primary image, the
// others extensions.
void write_planes(const SavedStack& stack, const QString& path) {
    // cfitsio refuses to create a file that exists, so one already at this path has to go first.
    std::error_code ignored;
    std::filesystem::remove(QFile::encodeName(path).toStdString(), ignored);
    int status = 0;
    fitsfile* file = nullptr;
    fits_create_diskfile(&file, QFile::encodeName(path).constData(), &status);
    if (!status) {
        write_plane(file, STACK_PLANE, stack.pixels, status, 1, stack.filter);
        write_plane(file, COUNTS_PLANE, stack.counts, status, 1, stack.filter);
        for (std::size_t k = 0; k < stack.other_filters.size(); ++k) {
            const SavedStack& other = stack.other_filters[k];
            write_plane(file, STACK_PLANE, other.pixels, status, other_version(k), other.filter);
            write_plane(file, COUNTS_PLANE, other.counts, status, other_version(k), other.filter);
        }
        if (const cv::Mat reference = saved_reference_plane(stack); !reference.empty())
            write_plane(file, REFERENCE_PLANE, reference, status);
        // Closing writes out what cfitsio still buffers, so its result matters; the separate
        // status keeps an earlier failure from being replaced.
        int close_status = 0;
        fits_close_file(file, &close_status);
        if (!status) status = close_status;
    }
    // The flush is tried only if cfitsio reported no error, which is why a status of 0 in the
    // message means that the flush failed.
    if (status || !flush_to_disk(path)) {
        std::filesystem::remove(QFile::encodeName(path).toStdString(), ignored);
        throw SessionStoreError(QStringLiteral("the stack could not be written to %1: %2")
                                    .arg(path, status ? fits_reason(status) : QStringLiteral("not flushed to disk")));
    }
}

// Reads every filter's planes into the stacks, which the manifest has already laid out; the
// reference plane goes to each that keeps it.
void read_planes(const QString& path, const std::vector<bool>& with_reference_plane, SavedStack& stack) {
    // stack.other_filters must already have its entries, because their number decides which plane
    // versions are looked for. with_reference_plane holds the lead's flag first, then one for each
    // other filter in the same order.
    int status = 0;
    fitsfile* file = nullptr;
    fits_open_diskfile(&file, QFile::encodeName(path).constData(), READONLY, &status);
    if (!status) {
        stack.pixels = read_plane(file, STACK_PLANE, CV_32F, status);
        stack.counts = read_plane(file, COUNTS_PLANE, CV_16U, status);
        for (std::size_t k = 0; k < stack.other_filters.size(); ++k) {
            SavedStack& other = stack.other_filters[k];
            other.pixels = read_plane(file, STACK_PLANE, CV_32F, status, other_version(k));
            other.counts = read_plane(file, COUNTS_PLANE, CV_16U, status, other_version(k));
        }
        // The plane is looked for only if some stack keeps it: searching for a plane that was not
        // written would set status and fail the whole load.
        if (std::find(with_reference_plane.begin(), with_reference_plane.end(), true) != with_reference_plane.end()) {
            const cv::Mat reference = read_plane(file, REFERENCE_PLANE, CV_32F, status);
            // Assigning a cv::Mat shares its pixels, so the stacks that keep the plane refer to
            // one array; the flag of other filter k stands at k + 1.
            if (with_reference_plane[0]) stack.reference_plane = reference;
            for (std::size_t k = 0; k < stack.other_filters.size(); ++k)
                if (with_reference_plane[k + 1]) stack.other_filters[k].reference_plane = reference;
        }
        // The file was only read, so a failure to close it does not spoil the planes and is not
        // reported.
        int close_status = 0;
        fits_close_file(file, &close_status);
    }
    if (status)
        throw SessionStoreError(QStringLiteral("its stack file %1 is unreadable: %2").arg(path, fits_reason(status)));
}

// Returns the manifest only after the existence, JSON, format and version checks have passed, in
// that order, so each failure has its own message. The values inside are not checked here; the
// functions that read them handle missing keys.
QJsonObject read_manifest(const QString& folder) {
    QFile file(folder + QLatin1Char('/') + MANIFEST);
    if (!file.exists()) throw SessionStoreError(QStringLiteral("there is no saved session in %1").arg(folder));
    if (!file.open(QIODevice::ReadOnly))
        throw SessionStoreError(QStringLiteral("%1 cannot be read: %2").arg(file.fileName(), file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject())
        throw SessionStoreError(
            QStringLiteral("%1 is cut short or damaged (%2)").arg(file.fileName(), error.errorString()));
    QJsonObject manifest = document.object();
    if (manifest.value(QStringLiteral("format")).toString() != QLatin1String(FORMAT))
        throw SessionStoreError(QStringLiteral("%1 is not a Nightloom session").arg(file.fileName()));
    // A missing or non-numeric version reads as 0, which fails the comparison below.
    const int version = manifest.value(QStringLiteral("format_version")).toInt();
    if (version != FORMAT_VERSION)
        throw SessionStoreError(
            QStringLiteral("it was saved by Nightloom %1 in format %2; this version reads format %3")
                .arg(manifest.value(QStringLiteral("program")).toString())
                .arg(version)
                .arg(FORMAT_VERSION));
    return manifest;
}

}  // namespace

QString session_folder(const QString& work_folder) { return work_folder + QLatin1Char('/') + FOLDER; }

// Writes the planes, then the manifest that names them, then clears older plane files. Until the
// manifest is replaced, a failure at any step leaves the last saved session readable. The target
// of save is the session folder inside work_folder, which is made if needed.
void save_session(const SavedSession& session, const QString& work_folder) {
    NL_TRACE(work_folder, session.stack.size);
    const QString folder = session_folder(work_folder);
    // The work folder itself is the user's to make: one gone during the session stays gone.
    if (!QFileInfo(work_folder).isDir() || !QDir(work_folder).mkpath(FOLDER))
        throw SessionStoreError(QStringLiteral("the folder %1 cannot be made").arg(folder));
    // A new name for each save: the file the manifest names now stays until the new one is named.
    const QString planes = QStringLiteral("stack-%1.fits").arg(QDateTime::currentMSecsSinceEpoch());
    write_planes(session.stack, folder + QLatin1Char('/') + planes);
    const SavedStack& stack = session.stack;
    QJsonArray frames;
    for (const FrameReport& report : session.frames) frames.append(report_json(report));
    QJsonArray other_filters;
    for (const SavedStack& other : stack.other_filters) other_filters.append(stack_json(other));
    // The lead stack's fields become the top level of the manifest and the session's own are added
    // beside them. Inserting replaces an equal key, so the two sets must not share a name:
    // "filter" is the lead's, "filters" the session's list.
    QJsonObject manifest = stack_json(stack);
    const QJsonObject session_fields{{"format", FORMAT},
                                     {"format_version", FORMAT_VERSION},
                                     {"program", VERSION},
                                     {"saved", time_text(session.saved_at)},
                                     {"target_folder", session.target_folder},
                                     {"filters", QJsonArray::fromStringList(stack.filters)},
                                     {"other_filters", other_filters},
                                     {"planes_file", planes},
                                     {"planes_bytes", QFileInfo(folder + QLatin1Char('/') + planes).size()},
                                     {"shape", QJsonArray::fromVariantList([&] {
                                          QVariantList shape;
                                          for (const int size : arrays::shape(stack.pixels)) shape.append(size);
                                          return shape;
                                      }())},
                                     {"choices", choices_json(session.choices)},
                                     {"frames", frames}};
    for (auto field = session_fields.begin(); field != session_fields.end(); ++field)
        manifest.insert(field.key(), field.value());
    if (session.field) manifest.insert(QStringLiteral("field"), field_json(*session.field));
    QSaveFile file(folder + QLatin1Char('/') + MANIFEST);
    const QByteArray text = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    // QSaveFile writes beside the manifest and renames over it only once all is flushed.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush() ||
        ::fsync(file.handle()) != 0 || !file.commit()) {
        // The reason is read before the clean-up can change it. The new plane file is then removed
        // because no manifest names it; the previous manifest still stands, with its own planes.
        const QString reason = file.errorString();
        file.cancelWriting();
        QFile::remove(folder + QLatin1Char('/') + planes);
        throw SessionStoreError(QStringLiteral("%1 could not be written: %2").arg(file.fileName(), reason));
    }
    // This runs only once the new manifest is in place, since until then the old one still needs
    // its file. It also clears plane files left by saves that were interrupted.
    for (const QString& old : QDir(folder).entryList({QStringLiteral("stack-*.fits")}, QDir::Files))
        if (old != planes) QFile::remove(folder + QLatin1Char('/') + old);
}

SavedSession load_session(const QString& work_folder) {
    NL_TRACE(work_folder);
    return load_session_folder(session_folder(work_folder));
}

// Looks only for the manifest file, not at what it holds; load_session_folder may still refuse the
// folder.
bool is_session_folder(const QString& folder) { return QFileInfo(folder + QLatin1Char('/') + MANIFEST).isFile(); }

// Restores a session in dependent steps: the manifest is checked, the plane file's size compared,
// the stacks laid out, the planes read into them, and the shapes compared with the manifest. A
// failure in any step throws, so no half-filled session is returned. The inner messages are worded
// as clauses because the handler at the end puts them into one sentence.
SavedSession load_session_folder(const QString& folder) {
    try {
        const QJsonObject manifest = read_manifest(folder);
        const QString planes = folder + QLatin1Char('/') + manifest.value(QStringLiteral("planes_file")).toString();
        // Comparing the length with the one noted at saving finds a truncated file before cfitsio
        // opens it.
        const qint64 bytes = QFileInfo(planes).size();
        if (!QFileInfo(planes).isFile() || bytes != manifest.value(QStringLiteral("planes_bytes")).toInteger())
            throw SessionStoreError(QStringLiteral("its stack file %1 is missing or cut short").arg(planes));
        SavedSession session;
        SavedStack& stack = session.stack;
        read_stack(manifest, stack);
        // Starts with the lead's flag; the loop adds one for each other filter together with its
        // stack, so flag k + 1 belongs to other_filters[k], as read_planes expects.
        std::vector<bool> with_reference_plane{manifest.value(QStringLiteral("has_reference_plane")).toBool()};
        for (const auto& item : manifest.value(QStringLiteral("other_filters")).toArray()) {
            const QJsonObject other = item.toObject();
            read_stack(other, stack.other_filters.emplace_back());
            with_reference_plane.push_back(other.value(QStringLiteral("has_reference_plane")).toBool());
        }
        read_planes(planes, with_reference_plane, stack);
        std::vector<int> shape;
        for (const auto& size : manifest.value(QStringLiteral("shape")).toArray()) shape.push_back(size.toInt());
        // The manifest keeps one shape, the lead's, and every filter's pixels must match it,
        // number of planes included. A stack whose size is 0 or less has nothing to continue from,
        // so it is refused as well.
        const auto check_shape = [&shape](const SavedStack& held) {
            if (shape != arrays::shape(held.pixels))
                throw SessionStoreError(QStringLiteral("its stack file holds %1 where the manifest says another size")
                                            .arg(arrays::shape_text(held.pixels)));
            if (held.size <= 0) throw SessionStoreError(QStringLiteral("it holds no stacked frame"));
        };
        check_shape(stack);
        for (const SavedStack& other : stack.other_filters) check_shape(other);
        session.choices = choices_of(manifest.value(QStringLiteral("choices")).toObject());
        for (const auto& report : manifest.value(QStringLiteral("frames")).toArray())
            session.frames.push_back(report_of(report.toObject()));
        for (const auto& filter : manifest.value(QStringLiteral("filters")).toArray())
            stack.filters << filter.toString();
        session.target_folder = manifest.value(QStringLiteral("target_folder")).toString();
        session.saved_at = time_of(manifest.value(QStringLiteral("saved")));
        // The solved field is optional. When it is present but incomplete, field_of throws and the
        // whole session is refused.
        if (const QJsonValue field = manifest.value(QStringLiteral("field")); field.isObject())
            session.field = field_of(field.toObject());
        return session;
    } catch (const SessionStoreError& error) {
        throw SessionStoreError(
            QStringLiteral("The saved session cannot be continued: %1.").arg(QString::fromUtf8(error.what())));
    }
}

// Gives nullopt when no session has been saved in the work folder, so a caller can use it to
// decide whether there is one to offer.
std::optional<SessionSummary> saved_session_summary(const QString& work_folder) {
    return session_folder_summary(session_folder(work_folder));
}

// Reads only the manifest, which spares loading the pixels. The plane file is not looked at, so a
// summary does not promise that load_session_folder will succeed. A manifest that is absent,
// damaged or of another format gives nullopt instead of an exception.
std::optional<SessionSummary> session_folder_summary(const QString& folder) {
    try {
        const QJsonObject manifest = read_manifest(folder);
        // An unnamed target is offered by where it lies.
        const QString object = manifest.value(QStringLiteral("object")).toString();
        const std::optional<StackPointing> pointing = pointing_of(manifest.value(QStringLiteral("pointing")));
        // A stored name is used as it is. target_name is asked only when the name is empty and a
        // pointing is known; with neither, the name stays empty. Frames and exposure start at 0
        // and are summed below.
        SessionSummary summary{object.isEmpty() && pointing ? target_name(object, pointing) : object, 0, 0,
                               time_of(manifest.value(QStringLiteral("saved")))};
        // Totals run over all filters: a lead of 40 frames and 1200 s with another filter of 20
        // frames and 600 s gives 60 frames and 1800 s.
        const auto add = [&summary](const QJsonObject& stack) {
            const StackRecord record = record_of(stack.value(QStringLiteral("record")).toObject());
            summary.frames += record.frame_count;
            summary.exposure += record.total_exposure;
        };
        // The manifest doubles as the lead's stack object, so its record is at the top level and
        // the lambda can take it directly.
        add(manifest);
        for (const auto& other : manifest.value(QStringLiteral("other_filters")).toArray()) add(other.toObject());
        return summary;
    } catch (const SessionStoreError&) {
        return std::nullopt;
    }
}

}  // namespace nightloom
