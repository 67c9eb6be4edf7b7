// The library's messages, kept in one place: every layer's exceptions take
// their texts from here.
#pragma once

namespace Kestrix::Exif::Consts {

// Platform errors
inline constexpr const char* SReadError = "Stream read error";
// Raised by WriteBuffer when a write moves fewer bytes than asked, just as SReadError is raised by
// ReadBuffer on a short read.
inline constexpr const char* SWriteError = "Stream write error";
// TUserMemoryStream raises EStreamError with this text for any Write or SetSize, because it only
// views memory that the caller owns.
inline constexpr const char* SStreamReadOnly = "Stream is read-only";
// The path fills the first %s and the OS reason the second, in the order EFOpenError(path, reason)
// takes them; SFCreateErrorEx below follows the same order.
inline constexpr const char* SFOpenErrorEx = "Cannot open file \"%s\". %s";
inline constexpr const char* SFCreateErrorEx = "Cannot create file \"%s\". %s";
// SeekTarget uses this one text for two cases: a position before 0, and an offset so large that
// base + offset would overflow int64.
inline constexpr const char* SSeekBeforeStart = "Seek before the start of the stream";
inline constexpr const char* SRangeError = "Range check error";
// %lld needs a long long argument, which is why EListError takes its index as long long: Format
// passes its arguments to snprintf unchanged.
inline constexpr const char* SListIndexError = "List index out of bounds (%lld)";
inline constexpr const char* SAssertionFailed = "Assertion failure";
inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* SInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr const char* SInvalidDate = "'%s' is not a valid date";
// The texts that DateTime.h promises for EConvertError when a part of a date or time is out of
// range.
inline constexpr const char* SDateEncodeError = "Invalid argument to date encode";
inline constexpr const char* STimeEncodeError = "Invalid argument to time encode";
inline constexpr const char* SUnknownProperty = "Property %s does not exist";
inline constexpr const char* SInvalidPropertyType = "Invalid property type: %s";
inline constexpr const char* SInvalidPropertyElement = "Invalid property element: %s";
inline constexpr const char* SReadOnlyProperty = "Property %s is read-only";
// The first %s is the rejected value and the second is the property name, so arguments must come
// in that order.
inline constexpr const char* SInvalidPropertyValue = "'%s' is not a valid value for property %s";
inline constexpr const char* SIntfCastError = "Interface not supported";

// File-system errors
inline constexpr const char* SReadPermissionsError = "Cannot read the permissions of \"%s\". %s";
// Path first, then the OS reason, as in SReadPermissionsError above.
inline constexpr const char* SSetPermissionsError = "Cannot set the permissions of \"%s\". %s";
inline constexpr const char* SReplaceFileError = "Cannot replace \"%s\". %s";

// Library errors
inline constexpr const char* SUnsupportedGraphicFormat = "Unsupported graphic format";
inline constexpr const char* SInvalidJPEGHeader = "JPEG header is not valid";
// Four arguments in order: the segment name, its offset and the offset of the wrong byte (both
// long long), then the byte as an int; %.2X pads to two hex digits, so 5 prints as 0x05.
inline constexpr const char* SJPEGMarkerExpected =
    "JPEG header is not valid: a segment marker (FF) should follow the %s segment at offset "
    "%lld, but byte %lld is 0x%.2X";
inline constexpr const char* SJPEGEndsInHeader =
    "JPEG header is not valid: the file ends at byte %lld, inside its marker segments";
inline constexpr const char* SJPEGEndsInSegment =
    "truncated: the JPEG ends inside segment %s at offset %lld";
inline constexpr const char* SJPEGEndsInMarker =
    "truncated: the JPEG ends inside a marker at offset %lld";
// %u takes an unsigned int; a JPEG segment length counts its own two length bytes, so any value
// below 2 cannot be right.
inline constexpr const char* SJPEGSegmentLengthTooSmall =
    "JPEG header is not valid: segment %s at offset %lld gives its length as %u (at least 2)";
inline constexpr const char* SJPEGEndsBeforeImage =
    "truncated: the JPEG ends at offset %lld, before its image data";
inline constexpr const char* SInvalidPSDHeader = "Photoshop (PSD) file header is not valid";
// %.4X pads the resource ID to four hex digits, so 255 prints as 0x00FF.
inline constexpr const char* SAdobeResBlockCutShort =
    "Photoshop image resource 0x%.4X is cut short (the file is damaged); saving would lose "
    "the rest of it";
inline constexpr const char* SInvalidTiffData = "Invalid TIFF data";
inline constexpr const char* STagAlreadyExists = "Tag with ID of \"%d\" already exists in section";
inline constexpr const char* SNotOnlyASCIIError = "Tag may contain only ASCII string data";
inline constexpr const char* SInvalidMakerNoteFormat = "Invalid MakerNote format";
inline constexpr const char* SIllegalEditOfExifData =
    "Illegal attempt to edit the Exif data in such a way that it would change the file structure";
inline constexpr const char* SExifBlockTooLarge =
    "Exif data too large to be written (a directory holds at most 65535 tags, a block at most "
    "4 GB)";
inline constexpr const char* SThumbnailSourceNotDecodable =
    "The image to make the thumbnail from cannot be decoded";
inline constexpr const char* SInvalidXMPPacket = "XMP packet is not valid";
inline constexpr const char* SSubPropertiesMustBeNamed = "Sub-properties must be named";
inline constexpr const char* SSubPropertiesNotSupported =
    "Property type does not support sub-properties";
inline constexpr const char* SCannotWriteSingleValueToStructureProperty =
    "Cannot assign a single value to a structure property";
inline constexpr const char* SPreferredPrefixMustBeSet =
    "The schema's PreferredPrefix property must be set before a new item can be added";
inline constexpr const char* SUnknownXMPNamespace = "An unknown namespace needs a URI";
inline constexpr const char* SUTCOffsetOutOfRange =
    "A time zone must be less than a day away from UTC";
inline constexpr const char* SJPEGSegmentTooLarge =
    "JPEG segment data is too large (at most 65533 bytes fit in one segment)";
inline constexpr const char* STagsOnlyDuringAddTagsToWrite =
    "Tags can only be added during AddTagsToWrite";
// %d takes the tag number as an int.
inline constexpr const char* STiffImageDataNotMovable =
    "The image data of TIFF tag %d cannot be moved intact; nothing was written";

} // namespace Kestrix::Exif::Consts
