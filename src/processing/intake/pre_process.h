#pragma once
// The pre-process chain as the controller and the command-line tools build it:
// FileReader, HotPixelRemover, RemoveDark, RemoveFlat, LibraryCalibration, Debayer, Standardize.

#include "file_reader_unfinished.h"
#include "frame_fingerprints.h"
#include "intake_settings.h"

#include "model/profiles.h"
#include "workers/pipeline.h"

#include <memory>
#include <vector>

namespace nightloom {

// settings: what the stages follow. unfinished: where the FileReader sets aside files still
// being written (a live session); without it they are reported at once. fingerprints: the session's frames, so that a copy of
// one is not stacked again; without it every file is read as a frame of its own.
std::vector<ProcessorPtr> make_pre_process_stages(const RunningProfile& profile, const IntakeSettings& settings,
                                                  std::shared_ptr<UnfinishedFrames> unfinished = {},
                                                  std::shared_ptr<FrameFingerprints> fingerprints = {});

}  // namespace nightloom
