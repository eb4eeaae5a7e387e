/*
 * Builds Pipeline records from the top-level state blocks whose keyword is "pipeline". Each block
 * with a new name is read entry by entry into a fresh record, which is then checked as a whole; a
 * record joins the output only with zero failures and is freed otherwise. Failures are counted
 * instead of ending the walk, so one run can report problems in several pipelines. The colour
 * configurations, depth formats and AA modes must agree in number, which can be settled only after
 * all entries are read.
 */
#include "ShaderCompiler/Extract/Pipelines.h"

#include "ShaderCompiler/Diagnostics/Messages.h"
#include "ShaderCompiler/Diagnostics/Names.h"
#include "ShaderCompiler/Extract/SourceValues.h"
#include "ShaderCompiler/Model/Records.h"

#include <cstring>

namespace VYK
{
namespace
{

// Gives null both for a missing node and for one of another kind, so callers need a single test
// before using the text.
const ParseLeaf* AsName(const ParseNode* node)
{
    return node && node->kind == NODE_LEAF ? static_cast<const ParseLeaf*>(node) : nullptr;
}

const ParseList* AsList(const ParseNode* node)
{
    return node && node->kind == NODE_LIST ? static_cast<const ParseList*>(node) : nullptr;
}

// Same order as the model's release of a pipeline.
void FreePipeline(Pipeline* pipeline)
{
    pipeline->methods.Free();
    pipeline->labels.Free();
    pipeline->aaModes.Free();
    pipeline->depthFormats.Free();
    pipeline->colorConfigs.Free();
    FreeRecord(pipeline);
}

// Returns the number of failed configurations, which the caller adds to its own count.
uint32_t ReadColorFormats(Pipeline& pipeline, const ParseList* items)
{
    // A later "colorformats" entry replaces an earlier one instead of adding to it.
    pipeline.colorConfigs.Clear();
    if (!items)
        return 0;
    // The first item decides between two source forms. A plain list of two names is one
    // configuration with two targets; a list holding two one-name lists is two configurations with
    // one target each.
    if (AsName(items->child))
        return ParseColorConfig(pipeline, items) ? 1 : 0;
    if (!AsList(items->child))
        return 1; // neither a name nor a list: the pipeline fails without a message of its own
    uint32_t failures = 0;
    // A bad configuration does not end the loop, so the others are still read and reported.
    for (const ParseList* element = items; element; element = element->next)
        if (ParseColorConfig(pipeline, AsList(element->child)))
            ++failures;
    return failures;
}

// Gives equal numbers of colour configurations and depth formats where the source left
// one side short; the failure count of a mismatch that cannot be mended.
uint32_t ReconcileConfigs(Pipeline& pipeline)
{
    resizable_array<ColorFormatConfig>& colors = pipeline.colorConfigs;
    resizable_array<uint32_t>& depths = pipeline.depthFormats;
    // Three colour configurations without depth formats get three kFormatNotFound entries, the
    // mark for no depth format.
    if (depths.Count() == 0 && colors.Count() > 0)
        while (depths.Count() < colors.Count())
            depths.Append(kFormatNotFound);
    // A single depth format serves all colour configurations: three configurations and one depth
    // format end with three equal depth entries.
    if (depths.Count() == 1 && colors.Count() > 0)
        while (depths.Count() < colors.Count())
            depths.Append(depths[0]);
    // A depth-only pipeline with two depth formats gets two default colour configurations.
    if (colors.Count() == 0 && depths.Count() > 0)
        while (colors.Count() < depths.Count())
            colors.Append(ColorFormatConfig{});
    if (colors.Count() == depths.Count())
        return 0;
    // The reverse of the single depth format: one configuration and three depth formats give three
    // copies of that configuration. Unequal counts that are both above one, such as 2 and 3,
    // cannot be matched up and fall through to the error.
    if (colors.Count() == 1 && depths.Count() > 1)
    {
        const ColorFormatConfig only = colors[0];
        while (colors.Count() < depths.Count())
            colors.Append(only);
        return 0;
    }
    PrintError(pipeline.fileName, pipeline.line,
               "Pipeline '%s': has %u color configs and %u depth configs.  The numbers must match", pipeline.name,
               colors.Count(), depths.Count());
    return 1;
}

// The AA mode names of "aamodes", by their mode number.
constexpr const char* kAAModeNames[] = {"any", "multisampled", "single"};

bool ParseAAModes(Pipeline& pipeline, const ParseList* names)
{
    pipeline.aaModes.Clear();
    for (const ParseList* element = names; element; element = element->next)
    {
        const ParseLeaf* name = AsName(element->child);
        uint32_t mode = 0;
        // The loop counts up to the matching name: "single" stops at 2 and an unknown name reaches
        // 3. An element that is not a name leaves mode at 0, which is why the test below checks
        // name as well. The comparison respects case, unlike that of the entry keys.
        while (name && mode < 3 && std::strcmp(name->text, kAAModeNames[mode]) != 0)
            ++mode;
        if (!name || mode == 3)
        {
            PrintError(pipeline.fileName, pipeline.line, "Pipeline '%s': '%s' is not a recognized 'aamode'.",
                       pipeline.name, name ? name->text : "");
            return true;
        }
        pipeline.aaModes.Append(uint8_t(mode));
    }
    return false;
}

// One AA mode for every configuration or one each.
uint32_t CheckAAModes(const Pipeline& pipeline)
{
    // With four configurations, a list of zero, one or four modes passes, while two modes are an
    // error.
    const uint32_t modes = pipeline.aaModes.Count(), configs = pipeline.colorConfigs.Count();
    if (modes <= 1 || modes == configs)
        return 0;
    PrintError(pipeline.fileName, pipeline.line,
               "Pipeline '%s': has %u color configs and %u aa modes.  The numbers must match", pipeline.name, configs,
               modes);
    return 1;
}

} // namespace

// The configuration is put together locally and appended only when all its names were accepted, so
// a failed list leaves the pipeline's configurations as they were.
bool ParseColorConfig(Pipeline& pipeline, const ParseList* names)
{
    ColorFormatConfig config;
    for (const ParseList* element = names; element; element = element->next)
    {
        const ParseLeaf* name = AsName(element->child);
        if (!name)
        {
            PrintError(pipeline.fileName, pipeline.line, "Expected a color format.");
            return true;
        }
        // Tested before the format is stored, which keeps the write index between 0 and 3. A fifth
        // name is an error even if it is a valid format.
        if (config.count == 4)
        {
            PrintError(pipeline.fileName, pipeline.line, "Pipeline '%s': Too many color target formats.",
                       pipeline.name);
            return true;
        }
        const uint32_t format = FindColorFormat(name->text);
        if (format == kFormatNotFound)
        {
            PrintError(pipeline.fileName, pipeline.line, "Pipeline '%s': %s is not a recognized 'colorformat'.",
                       pipeline.name, name->text);
            return true;
        }
        config.formats[config.count++] = format;
    }
    pipeline.colorConfigs.Append(config);
    return false;
}

// Appends straight to the pipeline and does not clear, so the caller has to empty the list first.
// On failure the formats read so far remain in it; the caller counts the failure and the pipeline
// is dropped.
bool ParseDepthFormats(Pipeline& pipeline, const ParseList* names)
{
    for (const ParseList* element = names; element; element = element->next)
    {
        const ParseLeaf* name = AsName(element->child);
        if (!name)
        {
            PrintError(pipeline.fileName, pipeline.line, "Expected a depth format.");
            return true;
        }
        const uint32_t format = FindDepthFormat(name->text);
        if (format == kFormatNotFound)
        {
            PrintError(pipeline.fileName, pipeline.line, "Pipeline '%s': '%s' is not a recognized 'depthformat'.",
                       pipeline.name, name->text);
            return true;
        }
        pipeline.depthFormats.Append(format);
    }
    return false;
}

// Returns the number of failures, with 0 meaning a usable pipeline. The name, file and line must
// be set beforehand because the messages use them.
uint32_t ParsePipeline(const ParseStateBlock& block, Pipeline& pipeline)
{
    uint32_t failures = 0;
    const char* name = pipeline.name;
    // The format passed in needs two string places: the pipeline's name comes first, then the
    // text.
    auto report = [&](const char* format, const char* text) {
        PrintError(pipeline.fileName, pipeline.line, format, name, text);
        ++failures;
    };
    for (const ParseList* element = block.entries; element; element = element->next)
    {
        const ParseNode* node = element->child;
        if (!node)
            continue;
        if (node->kind == NODE_STATE_NAME)
        {
            const auto* entry = static_cast<const ParseStateEntry*>(node);
            const char* key = entry->key->text;
            const char* value = entry->value->text;
            if (EqualsIgnoringCase(key, "alphastate"))
                pipeline.alphaStateName = value;
            else if (EqualsIgnoringCase(key, "zstate"))
                pipeline.zStateName = value;
            else if (EqualsIgnoringCase(key, "uavset"))
                pipeline.uavSetName = value;
            else if (EqualsIgnoringCase(key, "zformat"))
            {
                // An unknown format is still stored after the report. The counted failure keeps
                // the pipeline out of the result, and the one-entry list can still be extended
                // below without a second, misleading count error.
                const uint32_t format = FindDepthFormat(value);
                if (format == kFormatNotFound)
                    report("Pipeline '%s': '%s' is not a recognized 'depthformat'.", value);
                pipeline.depthFormats.Clear();
                pipeline.depthFormats.Append(format);
            }
            else
                report("Pipeline '%s': Invalid ID: %s", key);
        }
        else if (node->kind == NODE_STATE_LIST)
        {
            const auto* entry = static_cast<const ParseStateList*>(node);
            const char* key = entry->key->text;
            if (EqualsIgnoringCase(key, "labels"))
            {
                // Labels from several "labels" entries add up, while format and AA mode entries
                // replace what came before.
                for (const ParseList* item = entry->items; item; item = item->next)
                {
                    if (const ParseLeaf* label = AsName(item->child))
                        pipeline.labels.Append(label->text);
                    else
                    {
                        PrintError(pipeline.fileName, pipeline.line, "Expected an ID");
                        ++failures;
                    }
                }
            }
            else if (EqualsIgnoringCase(key, "colorformats"))
                failures += ReadColorFormats(pipeline, entry->items);
            else if (EqualsIgnoringCase(key, "aamodes"))
            {
                if (ParseAAModes(pipeline, entry->items))
                    ++failures;
            }
            else if (EqualsIgnoringCase(key, "zformats") || EqualsIgnoringCase(key, "zformat"))
            {
                // The single "zformat" value and both list forms write the same list, so the last
                // one in the source wins.
                pipeline.depthFormats.Clear();
                if (ParseDepthFormats(pipeline, entry->items))
                    ++failures;
            }
            else
                report("Pipeline '%s': Invalid ID list: %s", key);
        }
        else
        {
            PrintError(pipeline.fileName, pipeline.line, "Pipeline '%s': Invalid state type", name);
            ++failures;
        }
    }
    // A null name means that no entry has set it; the format passed in takes only the pipeline's
    // name.
    auto require = [&](const char* given, const char* format) {
        if (given)
            return;
        PrintError(pipeline.fileName, pipeline.line, format, name);
        ++failures;
    };
    require(pipeline.alphaStateName, "Pipeline '%s': alphastate required.");
    require(pipeline.zStateName, "Pipeline '%s': zstate required.");
    // Missing labels only cause a warning and do not add to the failures.
    if (pipeline.labels.Count() == 0)
        PrintWarning(pipeline.fileName, pipeline.line, "Pipeline '%s' has no labels.", name);
    if (pipeline.colorConfigs.Count() > 0)
    {
        // The first configuration sets the target count and the others must match it. Lists of
        // two, two and one formats add a single failure, since the loop stops at the first
        // difference. This runs before reconciling, so default configurations added for depth-only
        // pipelines do not take part.
        pipeline.colorTargetCount = pipeline.colorConfigs[0].count;
        for (uint32_t i = 1; i < pipeline.colorConfigs.Count(); ++i)
            if (pipeline.colorConfigs[i].count != pipeline.colorTargetCount)
            {
                PrintError(pipeline.fileName, pipeline.line, "Pipeline '%s': color format lists have different lengths",
                           name);
                ++failures;
                break;
            }
    }
    // Must run before the AA check, which compares with the number of configurations. Two depth
    // formats with two AA modes and no colour formats pass only because two default configurations
    // are added here.
    failures += ReconcileConfigs(pipeline);
    failures += CheckAAModes(pipeline);
    return failures;
}

bool ExtractPipelines(resizable_array<Pipeline*>& pipelines, const ParseNode* tree)
{
    if (!tree || tree->kind != NODE_ROOT)
        return false;
    uint32_t failures = 0;
    for (const ParseList* decl = static_cast<const ParseRoot*>(tree)->decls; decl; decl = decl->next)
    {
        const ParseNode* node = decl->child;
        if (!node || node->kind != NODE_STATE_BLOCK)
            continue;
        const auto* block = static_cast<const ParseStateBlock*>(node);
        // State blocks with another keyword, or without a name, are passed over silently.
        if (!block->keyword || !block->name || !EqualsIgnoringCase(block->keyword->text, "pipeline"))
            continue;
        const char* name = block->name->text;
        const SourcePlace place = PlaceOf(block->name, {"", 0});
        const Pipeline* earlier = nullptr;
        // The search covers pipelines already in the list on entry as well as those added in this
        // run. One that failed was never added, so a later block with its name is not a
        // redefinition.
        for (uint32_t i = 0; i < pipelines.Count() && !earlier; ++i)
            if (std::strcmp(pipelines[i]->name, name) == 0)
                earlier = pipelines[i];
        if (earlier)
        {
            // Even the same text reached again is an error: pipelines are never shared that way.
            PrintError(place.fileName, place.line, "Redefinition of pipeline '%s'.", name);
            PrintError(earlier->fileName, earlier->line, "Previous definition of '%s' here.", earlier->name);
            ++failures;
            continue;
        }
        Pipeline* pipeline = NewRecord<Pipeline>();
        // Place and name go in first because ParsePipeline reads them from the record for its
        // messages.
        pipeline->fileName = place.fileName;
        pipeline->line = place.line;
        pipeline->name = name;
        if (ParsePipeline(*block, *pipeline) != 0)
        {
            FreePipeline(pipeline);
            ++failures;
            continue;
        }
        pipelines.Append(pipeline);
    }
    // Pipelines that succeeded stay in the list even when others failed and the result is true.
    return failures != 0;
}

} // namespace VYK
