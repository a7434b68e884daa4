#include "core/signaling_queue.h"
#include "model/array_utils.h"
#include "model/program_names.h"
#include "output/image_saver.h"
#include "output/linear_fits_writer.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>

#include <fitsio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace nightloom;

namespace {

struct FitsContent {
    int bitpix = 0;
    std::vector<long> axes;
    std::vector<float> values;
    std::map<std::string, std::string> cards;  // as written, quotes and all
};

FitsContent read_back(const QString& path) {
    FitsContent content;
    fitsfile* file = nullptr;
    int status = 0;
    fits_open_diskfile(&file, QFile::encodeName(path).constData(), READONLY, &status);
    EXPECT_EQ(status, 0);
    if (status) return content;
    int naxis = 0;
    long axes[3] = {};
    fits_get_img_param(file, 3, &content.bitpix, &naxis, axes, &status);
    content.axes.assign(axes, axes + naxis);
    long total = 1;
    for (long axis : content.axes) total *= axis;
    content.values.resize(static_cast<std::size_t>(total));
    float null_value = 0;
    int any_null = 0;
    fits_read_img(file, TFLOAT, 1, total, &null_value, content.values.data(), &any_null, &status);
    for (const char* key : {"NCOMBINE", "EXPTIME", "DATE-OBS", "DATE-BEG", "DATE-END", "CREATOR", "ROWORDER"}) {
        char value[FLEN_VALUE] = {};
        int key_status = 0;
        if (fits_read_keyword(file, key, value, nullptr, &key_status) == 0) content.cards[key] = value;
    }
    fits_close_file(file, &status);
    EXPECT_EQ(status, 0);
    return content;
}

ImagePtr colour_stack() {
    auto stack = std::make_shared<Image>(arrays::make({3, 2, 4}, CV_32F));
    float* values = stack->data.ptr<float>();
    for (int i = 0; i < 24; ++i) values[i] = 0.5f + static_cast<float>(i) * 1000.25f;
    values[5] = std::numeric_limits<float>::quiet_NaN();
    StackRecord record;
    record.frame_count = 12;
    record.total_exposure = 360.5;
    record.exposure_known = true;
    record.first_frame_start = QDateTime(QDate(2026, 3, 4), QTime(21, 0, 0), Qt::UTC);
    record.last_frame_end = QDateTime(QDate(2026, 3, 4), QTime(21, 6, 30, 250), Qt::UTC);
    stack->stack_record = record;
    return stack;
}

}  // namespace

TEST(LinearFitsWriter, ColourStackReadsBackPlanesFirstWithItsRecord) {
    TempHome home;
    const QString path = home.file(QStringLiteral("stack.fits"));
    const ImagePtr stack = colour_stack();
    ASSERT_TRUE(write_linear_fits(*stack, path).success);
    const FitsContent content = read_back(path);
    EXPECT_EQ(content.bitpix, FLOAT_IMG);
    EXPECT_EQ(content.axes, (std::vector<long>{4, 2, 3}));
    ASSERT_EQ(content.values.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        const float expected = stack->data.ptr<float>()[i];
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(content.values[i]));
        else
            EXPECT_EQ(content.values[i], expected) << i;
    }
    EXPECT_EQ(content.cards.at("NCOMBINE"), "12");
    EXPECT_DOUBLE_EQ(std::stod(content.cards.at("EXPTIME")), 360.5);
    EXPECT_EQ(content.cards.at("DATE-BEG"), "'2026-03-04T21:00:00.000'");
    EXPECT_EQ(content.cards.at("DATE-OBS"), "'2026-03-04T21:00:00.000'");
    EXPECT_EQ(content.cards.at("DATE-END"), "'2026-03-04T21:06:30.250'");
    EXPECT_EQ(content.cards.at("CREATOR"), ("'Nightloom " + VERSION + "'").toStdString());
    EXPECT_EQ(content.cards.at("ROWORDER"), "'TOP-DOWN'");
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("NTQstack.fits"))));
}

TEST(LinearFitsWriter, GreyStackReplacesTheFileAndFailuresLeaveNothing) {
    TempHome home;
    const QString path = home.file(QStringLiteral("stack.fits"));
    ASSERT_TRUE(write_linear_fits(*colour_stack(), path).success);
    Image grey(cv::Mat(3, 5, CV_32F, cv::Scalar(7.25f)));
    ASSERT_TRUE(write_linear_fits(grey, path).success);
    const FitsContent content = read_back(path);
    EXPECT_EQ(content.axes, (std::vector<long>{5, 3}));
    EXPECT_EQ(content.values, std::vector<float>(15, 7.25f));
    EXPECT_EQ(content.cards.count("NCOMBINE"), 0u);  // no record, no count

    const QString nowhere = home.file(QStringLiteral("missing/stack.fits"));
    EXPECT_FALSE(write_linear_fits(grey, nowhere).success);
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("missing"))));
    Image display_ready(cv::Mat(3, 5, CV_16U, cv::Scalar(7)));
    const WriteOutcome wrong = write_linear_fits(display_ready, path);
    EXPECT_FALSE(wrong.success);
    EXPECT_FALSE(wrong.details.isEmpty());
    EXPECT_EQ(read_back(path).values, std::vector<float>(15, 7.25f));  // the earlier file stays
}

TEST(LinearFitsWriter, TheSaverWritesFitsDestinationsAsLinearStacks) {
    TempHome home;
    SignalingQueue save_queue;
    ImageSaver saver(save_queue, {});
    const ImagePtr stack = colour_stack();
    stack->destination = home.file(QStringLiteral("stack_linear.fits"));
    ASSERT_TRUE(saver._save_image(*stack));
    EXPECT_EQ(read_back(*stack->destination).axes, (std::vector<long>{4, 2, 3}));
}
