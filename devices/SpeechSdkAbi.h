/* The entry points of a speech engine library, as the program looks them up
 * with dlsym. The engine's own Linux library (or the fake engine built with the
 * program) exports these six C functions; every int result is 0 on success. */
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Logs in to the engine; `params` is "appid = <id>, work_dir = .". */
typedef int (*JyxSpeechLoginFn)(const char* user, const char* password, const char* params);
/* Logs out; called once when the program ends. */
typedef int (*JyxSpeechLogoutFn)(void);
/* Begins a recognition session; returns the session handle (a text) or null,
 * with the error code in *error. `grammar` is null (free dictation). */
typedef const char* (*JyxSpeechSessionBeginFn)(const char* grammar, const char* params, int* error);
/* Ends a session; `hints` is the reason text. */
typedef int (*JyxSpeechSessionEndFn)(const char* session, const char* hints);
/* Hands one block of audio to the session. `audioStatus` is one of the
 * JYX_SPEECH_AUDIO_* values; the engine updates *endpoint and *recognition. */
typedef int (*JyxSpeechAudioWriteFn)(const char* session, const void* data, unsigned int length,
                                     int audioStatus, int* endpoint, int* recognition);
/* The next piece of recognised text (GB2312, zero-terminated, owned by the
 * engine until the next call) or null when none is ready; updates
 * *recognition and reports failure in *error. */
typedef const char* (*JyxSpeechGetResultFn)(const char* session, int* recognition, int waitMs,
                                            int* error);

#define JYX_SPEECH_LOGIN "MSPLogin"
#define JYX_SPEECH_LOGOUT "MSPLogout"
#define JYX_SPEECH_SESSION_BEGIN "QISRSessionBegin"
#define JYX_SPEECH_SESSION_END "QISRSessionEnd"
#define JYX_SPEECH_AUDIO_WRITE "QISRAudioWrite"
#define JYX_SPEECH_GET_RESULT "QISRGetResult"

/* Audio status of a written block. */
enum { JYX_SPEECH_AUDIO_FIRST = 1, JYX_SPEECH_AUDIO_CONTINUE = 2, JYX_SPEECH_AUDIO_LAST = 4 };
/* Endpoint status: from this value on the speaker has stopped (3), no speech
 * came in time (4), the engine failed to tell (5) or the speech was too long
 * (6); the utterance is over in every one of these cases. */
enum { JYX_SPEECH_EP_AFTER_SPEECH = 3 };
/* Recognition status: a partial result is ready (0), or the whole
 * utterance is recognised (5). Other values mean nothing new. */
enum { JYX_SPEECH_REC_RESULT = 0, JYX_SPEECH_REC_INCOMPLETE = 2, JYX_SPEECH_REC_COMPLETE = 5 };

#ifdef __cplusplus
}
#endif
