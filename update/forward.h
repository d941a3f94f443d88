/*
 * Declares the update types without defining them, so a header can name them in pointers,
 * references and function signatures without including their full headers.
 */
#pragma once

// The self-update component's types, for headers that only pass them along.

#include <cstdint>

namespace vantor::update {

struct Version;
struct Artifact;
struct AppcastEntry;
struct Appcast;
struct Platform;
// The underlying type has to match the one in the enum's definition, or a file seeing both does
// not compile.
enum class ArtifactOs : std::uint32_t;
enum class ArtifactArch : std::uint32_t;
enum class ArtifactKind : std::uint32_t;

struct CheckResult;
struct DownloadResult;
struct DownloadProgress;
struct FetchResult;
struct DownloadOutcome;
struct PendingUpdate;
struct LaunchRequest;
struct UpdateConfig;
struct AvailableUpdate;
enum class UpdateState : std::uint32_t;
enum class UpdateChoice : std::uint32_t;

class UpdateFetcher;
class SignatureVerifier;
class InstallerLauncher;
class UpdateStore;
class UpdatePresenter;
class UpdateController;
class Ed25519SignatureVerifier;
class InstallerFile;

} // namespace vantor::update
