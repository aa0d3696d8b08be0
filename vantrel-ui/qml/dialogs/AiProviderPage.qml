import QtQuick
import Vantrel

// The assistant's endpoint: four fields bound to SettingsState and the
// connection test. The key is shown masked.
Column {
    id: page
    objectName: "AiProviderPage"
    spacing: Theme.palette.spacing_medium

    readonly property bool can_test: !SettingsState.testing_connection && SettingsState.ai_base_url !== ""
                                     && SettingsState.ai_model !== ""

    SettingsPageHeading {
        width: page.width
        title: "AI provider"
        description: "The endpoint the assistant talks to. Works with Ollama, LM Studio, or any OpenAI-compatible server. Changes apply on your next prompt \u2014 no restart."
    }
    SettingsFieldRow {
        width: page.width
        label: "Endpoint"
        SettingsTextField {
            objectName: "endpoint_field"
            width: parent.width
            accessible_name: "Endpoint"
            placeholder: "http://localhost:11434/v1"
            text: SettingsState.ai_base_url
            onEdited: (t) => SettingsState.ai_base_url = t
        }
    }
    SettingsFieldRow {
        width: page.width
        label: "Model"
        SettingsTextField {
            objectName: "model_field"
            width: parent.width
            accessible_name: "Model"
            placeholder: "llama3.1:8b"
            text: SettingsState.ai_model
            onEdited: (t) => SettingsState.ai_model = t
        }
    }
    SettingsFieldRow {
        width: page.width
        label: "API key"
        SettingsTextField {
            objectName: "api_key_field"
            width: parent.width
            accessible_name: "API key"
            password: true
            placeholder: "Optional \u2014 local servers need none"
            text: SettingsState.ai_api_key
            onEdited: (t) => SettingsState.ai_api_key = t
        }
    }
    SettingsFieldRow {
        width: page.width
        label: "Key from env"
        SettingsTextField {
            objectName: "api_key_env_field"
            width: parent.width
            accessible_name: "Key from env"
            placeholder: "e.g. OPENAI_API_KEY (overrides the key above)"
            text: SettingsState.ai_api_key_env
            onEdited: (t) => SettingsState.ai_api_key_env = t
        }
    }
    Row {
        objectName: "test_row"
        height: 26
        spacing: Theme.palette.spacing_medium
        DialogButton {
            objectName: "test_button"
            text: SettingsState.testing_connection ? "Testing\u2026" : "Test connection"
            active: page.can_test
            onClicked: SettingsState.test_connection()
        }
        Label {
            objectName: "connection_result"
            height: 26
            width: Math.min(implicitWidth, page.width - x)
            text: SettingsState.connection_message
            text_style: Theme.palette.text_small
            color: SettingsState.connection_ok ? Theme.palette.highlight : "#ffff6b6b"
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
