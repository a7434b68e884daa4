// Demosaicing: the declared or the preferred pattern, the selector table, failures.

#include "intake_support.h"
#include "message_recorder.h"
#include "temp_home.h"

#include "core/config.h"
#include "model/array_utils.h"
#include "processing/debayer.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

using namespace nightloom;

namespace {
// An RGGB mosaic of a uniform scene: red sites 1000, green 2000, blue 3000.
cv::Mat rggb_mosaic(int rows = 8, int cols = 10) {
    cv::Mat mosaic(rows, cols, CV_16U);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            mosaic.at<std::uint16_t>(r, c) = (r % 2 == 0 && c % 2 == 0) ? 1000 : (r % 2 == 1 && c % 2 == 1) ? 3000 : 2000;
    return mosaic;
}

QString error_of(const ImagePtr& image) {
    try {
        Debayer().process_image(image);
    } catch (const ProcessingError& error) {
        return QString::fromStdString(error.what());
    }
    return {};
}
}  // namespace

TEST(Debayer, SelectorIsTheFourthThenThirdLetter) {
    EXPECT_EQ(debayer_conversion_for(QStringLiteral("RGGB")), cv::COLOR_BayerBG2RGB);
    EXPECT_EQ(debayer_conversion_for(QStringLiteral("GRBG")), cv::COLOR_BayerGB2RGB);
    EXPECT_EQ(debayer_conversion_for(QStringLiteral("GBRG")), cv::COLOR_BayerGR2RGB);
    EXPECT_EQ(debayer_conversion_for(QStringLiteral("BGGR")), cv::COLOR_BayerRG2RGB);
    EXPECT_EQ(debayer_conversion_for(QStringLiteral("XXGB")), cv::COLOR_BayerBG2RGB);
    EXPECT_FALSE(debayer_conversion_for(QStringLiteral("CMYG")));
    EXPECT_FALSE(debayer_conversion_for(QStringLiteral("RRGG")));
    EXPECT_FALSE(debayer_conversion_for(QStringLiteral("GGB")));
    EXPECT_FALSE(debayer_conversion_for(QString()));
}

TEST(Debayer, AutoConvertsADeclaredMosaicRedFirst) {
    TempHome home;
    for (const Demosaic method : {Demosaic::bilinear, Demosaic::gradient_corrected}) {
        SCOPED_TRACE(method == Demosaic::bilinear ? "bilinear" : "gradient-corrected");
        const ImagePtr image = image_of(rggb_mosaic(), QStringLiteral("RGGB"));
        MessageRecorder messages;
        EXPECT_EQ(Debayer(method).process_image(image), image);
        EXPECT_EQ(arrays::shape_text(image->data), QStringLiteral("(8, 10, 3)"));
        EXPECT_EQ(image->data.depth(), CV_16U);
        EXPECT_EQ(image->bayer_pattern, QStringLiteral("RGGB"));
        EXPECT_FALSE(image->needs_debayering());
        const cv::Mat rgb = arrays::as_interleaved(image->data);
        for (int r = 1; r < 7; ++r)
            for (int c = 1; c < 9; ++c) EXPECT_EQ(rgb.at<cv::Vec3w>(r, c), cv::Vec3w(1000, 2000, 3000)) << r << "," << c;
        EXPECT_TRUE(messages.all().isEmpty());
    }
}

TEST(Debayer, AutoLeavesGreyAndColourFramesAlone) {
    TempHome home;
    const ImagePtr grey = image_of(cv::Mat(4, 4, CV_16U, cv::Scalar(7)));
    const ImagePtr colour = image_of(arrays::from_interleaved(cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))), QStringLiteral("RGGB"));
    MessageRecorder messages;
    for (const ImagePtr& image : {grey, colour}) {
        const cv::Mat before = image->data;
        EXPECT_EQ(Debayer().process_image(image), image);
        EXPECT_EQ(image->data.data, before.data);
    }
    EXPECT_TRUE(messages.all().isEmpty());
    EXPECT_FALSE(Debayer().process_image(ImagePtr{}));
}

TEST(Debayer, PreferredPatternWinsWithAWarningOnMismatch) {
    TempHome home;
    config::set_bayer_pattern(QStringLiteral("GRBG"));
    const cv::Mat mosaic = rggb_mosaic();
    cv::Mat expected;
    cv::cvtColor(mosaic, expected, cv::COLOR_BayerGB2RGB);

    const ImagePtr declared = image_of(mosaic.clone(), QStringLiteral("RGGB"));
    MessageRecorder messages;
    Debayer().process_image(declared);
    EXPECT_EQ(messages.texts(QStringLiteral("WARNING")),
              QStringList{QStringLiteral("The bayer pattern defined in your preferences differs from the one present in "
                                         "current image. Preferred: GRBG vs image: RGGB. Debayering result may be wrong.")});
    EXPECT_EQ(cv::norm(arrays::as_interleaved(declared->data), expected, cv::NORM_INF), 0);

    // A frame that declares no pattern is debayered with the preferred one, silently.
    config::set_bayer_pattern(QStringLiteral("RGGB"));
    const ImagePtr undeclared = image_of(mosaic.clone());
    MessageRecorder quiet;
    Debayer().process_image(undeclared);
    EXPECT_EQ(arrays::shape_text(undeclared->data), QStringLiteral("(8, 10, 3)"));
    EXPECT_TRUE(quiet.all().isEmpty());
}

TEST(Debayer, FailuresAreProcessingErrors) {
    TempHome home;
    EXPECT_EQ(error_of(image_of(rggb_mosaic(), QStringLiteral("CMYG"))), QStringLiteral("unsupported bayer pattern : CMYG"));
    EXPECT_EQ(error_of(image_of(rggb_mosaic(), QStringLiteral("RGB"))), QStringLiteral("unsupported bayer pattern : RGB"));
    cv::Mat float_mosaic;
    rggb_mosaic().convertTo(float_mosaic, CV_32F);
    EXPECT_TRUE(error_of(image_of(float_mosaic, QStringLiteral("RGGB"))).startsWith(QStringLiteral("Debayering error : ")));

    // Forced pattern: a frame already in colour is refused by the conversion itself.
    config::set_bayer_pattern(QStringLiteral("RGGB"));
    const ImagePtr colour_last = image_of(arrays::from_interleaved(cv::Mat(4, 4, CV_8UC3, cv::Scalar(1, 2, 3))));
    EXPECT_TRUE(error_of(colour_last).startsWith(QStringLiteral("Debayering error : ")));
    const int sizes[] = {3, 6, 8};
    const ImagePtr colour_first = image_of(cv::Mat(3, sizes, CV_16U, cv::Scalar(5)));
    EXPECT_TRUE(error_of(colour_first).startsWith(QStringLiteral("Debayering error : ")));
}
