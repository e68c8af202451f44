// What the tool does once the plug-in is loaded: render the user's images, or the samples.
#pragma once

#include <filesystem>

#include "FramePipeline.h"
#include "FramePlan.h"
#include "Options.h"
#include "PluginSession.h"

namespace pelund::render {

// Mode, placement, opacity and RGB Only as asked for, or the effect's own defaults.
EffectSettings ResolveSettings(const Options& options, const PluginSession& session);

// One frame's decoded layers as the host gets them: at the render depth, origin and scale.
Layers PlaceDecodedFrame(const Options& options, DecodedFrame frame);

// One frame's decoded layers placed and rendered as RenderImages renders a frame for -o.
simhost::Image RenderDecodedFrame(const Options& options, PluginSession& session, DecodedFrame frame, int time,
                                  const EffectSettings& settings);

// The output rectangle the session's plug-in negotiates in its pre-render alone, with the
// options' settings, for a frame of this shape.
PF_LRect NegotiatedRect(const Options& options, PluginSession& session, const FrameShape& shape, int frame);

// The output extent the session's plug-in negotiates, with the options' settings, for a frame
// of this shape; both must outlive it.
NegotiateOutput Negotiator(const Options& options, PluginSession& session);

// Every frame's files are checked before the first output is written.
void RenderImages(const Options& options, PluginSession& session);

// Throws BadInput unless folder is one, or can be made: nothing on its path is a file.
void CheckSamplesFolder(const std::filesystem::path& folder);

// Writes the sample layers and a contact sheet per placement into folder; prints the files.
void RenderSamples(const Options& options, PluginSession& session, const std::filesystem::path& folder);

}  // namespace pelund::render
