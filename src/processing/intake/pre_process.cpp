/*
 * Builds the ordered chain that turns a file into a float image. The masters are applied before
 * demosaicing, while a value still belongs to one photosite, and the dark comes off before the
 * flat divides, since a flat corrects only the part of the signal that came from light.
 */
#include "pre_process.h"

#include "debayer.h"
#include "file_reader.h"
#include "hot_pixel_remover.h"
#include "library_calibration.h"
#include "remove_dark.h"
#include "remove_flat.h"
#include "standardize.h"

namespace nightloom {

std::vector<ProcessorPtr> make_pre_process_stages(const RunningProfile& profile, const IntakeSettings& settings,
                                                  std::shared_ptr<UnfinishedFrames> unfinished,
                                                  std::shared_ptr<FrameFingerprints> fingerprints) {
    // The profile's preference changes the interpolation handed to Debayer, not the stages or
    // their order.
    const Demosaic demosaic = profile.prefers_sharp_demosaic() ? Demosaic::gradient_corrected : Demosaic::bilinear;
    return {std::make_shared<FileReader>(profile, settings.preserved_memory_code, std::move(unfinished),
                                         std::move(fingerprints)),
            std::make_shared<HotPixelRemover>(settings),
            std::make_shared<RemoveDark>(settings),
            std::make_shared<RemoveFlat>(settings),
            std::make_shared<LibraryCalibration>(settings),
            std::make_shared<Debayer>(settings, demosaic),
            std::make_shared<Standardize>()};
}

}  // namespace nightloom
