#pragma once

// Every user preference, declared once. The settings service and the QML
// `Settings` singleton are generated from this table: the typed reader, the
// writer, the change signal and the QML property of each row.
//
// Columns:
//   Name, name  the setting's names in C++ and QML (name(), setName(), ...)
//   Type        its C++ value type
//   QmlType     the type of its property on the QML `Settings` singleton
//   key         its key in the preference store and in "settings.json"
//               (these keys and their encodings are what users have on disk)
//   default     the value read while the key is absent or holds another type
//   Scope       Profile: in the active profile's "settings.json", or in the
//               preference store while no profile is active (no fallback
//               from one to the other); Global: always the preference store
//   Kind        Stored: read from the store, written on request;
//               ReadOnly: read from the store, nothing here writes it;
//               Style: one field of the live subtitle style, which is loaded
//               from the stored keys and read from memory; writing it
//               publishes the new style at once and then stores the key
//   notify      the signal announcing a change of the value
//   field       the SubtitleStyleConfig member of a Style row (_ otherwise)
//
// Encodings: booleans, whole numbers, doubles and texts are stored with their
// own type (doubles keep a fraction in JSON: 1.0, not 1). Colours are their
// 32-bit ARGB value as a whole number. The font weight is stored as its index
// in (400, 700, 900) and the alignment as its index in (left, center, right),
// -1 for any other value; both load clamped to 0..2. The active provider is
// stored by name; an unknown name reads as Webshare. The live TV sources are
// a JSON array of source objects in "settings.json" and a list of JSON texts
// in the preference store.
//
// Not in the table: the Webshare password (a user secret, kept in the
// protected credential store under "webshare_pass").

// clang-format off
#define LUMOVKA_SETTINGS(X) \
/*  Name                     name                     Type             QmlType     key                        default                          Scope    Kind      notify                          field */ \
  X(UiScale,                 uiScale,                 double,          double,     "ui_scale",                1.0,                             Profile, Stored,   uiScaleChanged,                 _) \
  X(AutoUiScale,             autoUiScale,             bool,            bool,       "auto_ui_scale",           true,                            Profile, Stored,   autoUiScaleChanged,             _) \
  X(SubtitleSize,            subtitleSize,            int,             int,        "subtitle_size",           1,                               Profile, ReadOnly, subtitleSizeChanged,            _) \
  X(SubtitleFontSize,        subtitleFontSize,        double,          double,     "subtitle_font_size",      22.0,                            Profile, Style,    subtitleStyleChanged,           fontSize) \
  X(SubtitleColor,           subtitleColor,           quint32,         QColor,     "subtitle_color",          0xFFFFFFFFu,                     Profile, Style,    subtitleStyleChanged,           color) \
  X(SubtitleBackgroundColor, subtitleBackgroundColor, quint32,         QColor,     "subtitle_bg_color",       0xAA000000u,                     Profile, Style,    subtitleStyleChanged,           backgroundColor) \
  X(SubtitleFontWeight,      subtitleFontWeight,      int,             int,        "subtitle_font_weight",    400,                             Profile, Style,    subtitleStyleChanged,           fontWeight) \
  X(SubtitleTextAlign,       subtitleTextAlign,       int,             int,        "subtitle_text_align",     1,                               Profile, Style,    subtitleStyleChanged,           textAlign) \
  X(SubtitlePadding,         subtitlePadding,         double,          double,     "subtitle_padding",        24.0,                            Profile, Style,    subtitleStyleChanged,           padding) \
  X(SubtitleLetterSpacing,   subtitleLetterSpacing,   double,          double,     "subtitle_letter_spacing", 0.0,                             Profile, Style,    subtitleStyleChanged,           letterSpacing) \
  X(SubtitleWordSpacing,     subtitleWordSpacing,     double,          double,     "subtitle_word_spacing",   0.0,                             Profile, Style,    subtitleStyleChanged,           wordSpacing) \
  X(SubtitleLineHeight,      subtitleLineHeight,      double,          double,     "subtitle_line_height",    1.4,                             Profile, Style,    subtitleStyleChanged,           height) \
  X(HdrToneMapping,          hdrToneMapping,          QString,         QString,    "hdr_tone_mapping",        QStringLiteral("auto"),          Profile, Stored,   hdrToneMappingChanged,          _) \
  X(AudioPassthrough,        audioPassthrough,        QString,         QString,    "audio_passthrough",       QStringLiteral("disabled"),      Profile, Stored,   audioPassthroughChanged,        _) \
  X(AudioExclusive,          audioExclusive,          bool,            bool,       "audio_exclusive",         false,                           Profile, Stored,   audioExclusiveChanged,          _) \
  X(HwDecMode,               hwDecMode,               QString,         QString,    "hw_dec_mode",             QStringLiteral("auto"),          Profile, Stored,   hwDecModeChanged,               _) \
  X(VideoSyncMode,           videoSyncMode,           QString,         QString,    "video_sync_mode",         QStringLiteral("audio"),         Profile, Stored,   videoSyncModeChanged,           _) \
  X(RenderDriver,            renderDriver,            QString,         QString,    "render_driver",           QStringLiteral("gpu"),           Profile, Stored,   renderDriverChanged,            _) \
  X(HardwareAcceleration,    hardwareAcceleration,    bool,            bool,       "hardware_acceleration",   false,                           Profile, Stored,   hardwareAccelerationChanged,    _) \
  X(BufferSize,              bufferSize,              int,             int,        "buffer_size",             32,                              Profile, Stored,   bufferSizeChanged,              _) \
  X(LiveTvSourcesJson,       liveTvSourcesJson,       QJsonArray,      QJsonArray, "live_tv_sources",         QJsonArray(),                    Profile, Stored,   liveTvSourcesJsonChanged,       _) \
  X(DiscordRpcEnabled,       discordRpcEnabled,       bool,            bool,       "discord_rpc_enabled",     true,                            Global,  Stored,   discordRpcEnabledChanged,       _) \
  X(DebugMode,               debugMode,               bool,            bool,       "debug_mode",              false,                           Global,  Stored,   debugModeChanged,               _) \
  X(WebshareUsername,        webshareUsername,        QString,         QString,    "webshare_user",           QString(),                       Global,  Stored,   webshareUsernameChanged,        _) \
  X(ActiveProvider,          activeProvider,          StorageProvider, QString,    "active_provider",         StorageProvider::Webshare,       Global,  Stored,   activeProviderChanged,          _) \
  X(WelcomeVerified,         welcomeVerified,         bool,            bool,       "welcome_verified",        false,                           Global,  Stored,   welcomeVerifiedChanged,         _)
// clang-format on

// Helpers for code generated from the table: each picks the part of a row
// that depends on its Kind column.
#define LUMOVKA_SETTINGS_BY_KIND(prefix, Kind) prefix##Kind
