// The program's string tables: language-neutral English (0), Italian (1040), Japanese (1041)
// and Russian (1049). Every translation keeps the printf conversions of the English text in
// the same order.
#include <kywin/module.h>

// clang-format off
KYWIN_STRING_TABLE = {
    // ---- Language-neutral (English) ----
    {0, 129, u"%s requires the following components to be installed:"},
    {0, 130, u"&Install"},
    {0, 131, u"&Cancel"},
    {0, 132, u"%s (%s) Setup"},
    {0, 133, u"Setup was unable to find the file\n'%s'."},
    {0, 134, u"Setup was unable to install\n'%s'."},
    {0, 135, u"Installation Error"},
    {0, 136, u"Installing %s.\r\nPlease wait..."},
    {0, 137, u"Usage:\n"
             u"   setup.exe /option [optional parameter]\n"
             u"\n"
             u"Install Options\n"
             u"   /i\tPerform an install.\n"
             u"   /a <full path to administrative install>\n"
             u"\tPerform an administrative install.\n"
             u"\n"
             u"Display Options\n"
             u"   /quiet\n"
             u"\tQuiet mode, no user interaction\n"
             u"   /passive\n"
             u"\tUnattended mode - progress bar only\n"
             u"\n"
             u"Setting Public Properties\n"
             u"   PROPERTY=PropertyValue\n"
             u"\n"
             u"Example: setup.exe /i /passive ABC=DEF"},
    {0, 138, u"Usage Info"},
    {0, 140, u"Admin priviledges are required."},
    {0, 141, u"The setup was authored with an incorrect operation type '%s' and cannot continue."},
    {0, 142, u"An irrecoverable internal error occured."},
    {0, 143, u"Newer version of this product is already installed. Installation of this version cannot continue. To configure or remove the existing version of this product, use Add/Remove Programs on the Control Panel."},
    {0, 144, u"Older version of this product is already installed. Do you want to upgrade it?"},
    {0, 145, u"You must restart your system for the configuration changes to take effect. Do you want restart now?"},
    {0, 146, u"Do you want to apply patch '%s' to '%s'?"},
    {0, 147, u"The installer cannot install the upgrade patch because the program being upgraded may be missing or the upgrade patch updates a different version of the program. Verify that the program to be upgraded exists on your computer and that you have the correct upgrade patch."},
    {0, 148, u"&Recheck"},
    {0, 149, u"Component Download"},
    {0, 150, u"Installation package for component '%s'  is missing. To install it manually:\n\n- Follow link below to download package;\n- Install '%s';\n- Press 'Recheck' button to continue installation."},
    {0, 151, u"'%s' download page"},
    {0, 152, u"Can't read installation property from file:\n'%s'."},
    {0, 153, u"This installation package is not supported by this processor type."},
    {0, 154, u"This installation package is not supported by this processor type."},
    {0, 155, u"Not installed component(s):\n"},
    {0, 156, u"%s Update"},
    {0, 157, u" - '%s'\n"},
    {0, 158, u"\nDo you want to continue product installation?"},
    {0, 159, u"Installation failed. Product not installed.\n\nDo you want to send the log file:\n'%s'\nto '%s'?"},
    {0, 160, u"Older version of this product is already installed. Minor update is disabled in this version. Please use Add/Remove Programs to deinstall currect version."},
    {0, 161, u"Can't find ini file:\r\n'%s'"},
    {0, 162, u"\r\nLog file:\r\n'%s'"},
    {0, 163, u"Can't  itstall product.\r\nProduct can installed on %s and above."},
    {0, 164, u"Installation package for component '%s' is missing. To install it manually:\n\n- Follow link below to download package;\n- Press the button Download;\n- Choose the file '%s';\n- Install '%s';\n- Press 'Recheck' button to continue installation."},
    {0, 165, u"Error"},
    {0, 167, u"Can't find update parameter for prerequisite '%s'.\r\n\r\nError no update parameter found in the setup file.ini"},
    {0, 208, u"Cannot write to file\n'%s'.\n\n%s"},
    {0, 209, u"Installation '%s' already run."},
    {0, 254, u"%s setup requires the following steps to be executed:"},
    {0, 255, u"Install "},
    {0, 256, u"Uninstall "},
    {0, 257, u"Co&ntinue"},

    // ---- Italian ----
    {1040, 129, u"%s richiede l'installazione dei seguenti componenti:"},
    {1040, 130, u"&Installa"},
    {1040, 131, u"&Annulla"},
    {1040, 132, u"Installazione di %s (%s)"},
    {1040, 133, u"L'installazione non ha trovato il file\n'%s'."},
    {1040, 134, u"L'installazione non è riuscita a installare\n'%s'."},
    {1040, 135, u"Errore di installazione"},
    {1040, 136, u"Installazione di %s in corso.\r\nAttendere..."},
    {1040, 137, u"Uso:\n"
                u"   setup.exe /opzione [parametro facoltativo]\n"
                u"\n"
                u"Opzioni di installazione\n"
                u"   /i\tEsegue un'installazione.\n"
                u"   /a <percorso completo dell'installazione amministrativa>\n"
                u"\tEsegue un'installazione amministrativa.\n"
                u"\n"
                u"Opzioni di visualizzazione\n"
                u"   /quiet\n"
                u"\tModalità silenziosa, nessuna interazione con l'utente\n"
                u"   /passive\n"
                u"\tModalità automatica - solo barra di avanzamento\n"
                u"\n"
                u"Impostazione delle proprietà pubbliche\n"
                u"   PROPRIETÀ=ValoreProprietà\n"
                u"\n"
                u"Esempio: setup.exe /i /passive ABC=DEF"},
    {1040, 138, u"Informazioni sull'uso"},
    {1040, 140, u"Sono necessari i privilegi di amministratore."},
    {1040, 141, u"Il programma di installazione è stato creato con un tipo di operazione non corretto '%s' e non può continuare."},
    {1040, 142, u"Si è verificato un errore interno irreversibile."},
    {1040, 143, u"Una versione più recente di questo prodotto è già installata. L'installazione di questa versione non può continuare. Per configurare o rimuovere la versione esistente del prodotto, usare Installazione applicazioni nel Pannello di controllo."},
    {1040, 144, u"Una versione precedente di questo prodotto è già installata. Aggiornarla?"},
    {1040, 145, u"Per rendere effettive le modifiche alla configurazione è necessario riavviare il sistema. Riavviare ora?"},
    {1040, 146, u"Applicare la patch '%s' a '%s'?"},
    {1040, 147, u"Impossibile installare la patch di aggiornamento: il programma da aggiornare potrebbe mancare oppure la patch aggiorna una versione diversa del programma. Verificare che il programma da aggiornare sia presente nel computer e che la patch di aggiornamento sia quella corretta."},
    {1040, 148, u"&Ricontrolla"},
    {1040, 149, u"Download del componente"},
    {1040, 150, u"Il pacchetto di installazione del componente '%s' manca. Per installarlo manualmente:\n\n- Seguire il collegamento qui sotto per scaricare il pacchetto;\n- Installare '%s';\n- Premere il pulsante 'Ricontrolla' per continuare l'installazione."},
    {1040, 151, u"Pagina di download di '%s'"},
    {1040, 152, u"Impossibile leggere la proprietà di installazione dal file:\n'%s'."},
    {1040, 153, u"Questo pacchetto di installazione non è supportato da questo tipo di processore."},
    {1040, 154, u"Questo pacchetto di installazione non è supportato da questo tipo di processore."},
    {1040, 155, u"Componenti non installati:\n"},
    {1040, 156, u"Aggiornamento di %s"},
    {1040, 157, u" - '%s'\n"},
    {1040, 158, u"\nContinuare l'installazione del prodotto?"},
    {1040, 159, u"Installazione non riuscita. Il prodotto non è stato installato.\n\nInviare il file di log:\n'%s'\na '%s'?"},
    {1040, 160, u"Una versione precedente di questo prodotto è già installata. L'aggiornamento minore è disattivato in questa versione. Usare Installazione applicazioni per disinstallare la versione corrente."},
    {1040, 161, u"Impossibile trovare il file ini:\r\n'%s'"},
    {1040, 162, u"\r\nFile di log:\r\n'%s'"},
    {1040, 163, u"Impossibile installare il prodotto.\r\nIl prodotto può essere installato su %s e versioni successive."},
    {1040, 164, u"Il pacchetto di installazione del componente '%s' manca. Per installarlo manualmente:\n\n- Seguire il collegamento qui sotto per scaricare il pacchetto;\n- Premere il pulsante Download;\n- Scegliere il file '%s';\n- Installare '%s';\n- Premere il pulsante 'Ricontrolla' per continuare l'installazione."},
    {1040, 165, u"Errore"},
    {1040, 167, u"Impossibile trovare il parametro di aggiornamento del prerequisito '%s'.\r\n\r\nErrore: nessun parametro di aggiornamento nel file ini di installazione"},
    {1040, 208, u"Impossibile scrivere nel file\n'%s'.\n\n%s"},
    {1040, 209, u"L'installazione '%s' è già in esecuzione."},
    {1040, 254, u"L'installazione di %s richiede l'esecuzione dei seguenti passi:"},
    {1040, 255, u"Installa "},
    {1040, 256, u"Disinstalla "},
    {1040, 257, u"Co&ntinua"},

    // ---- Japanese ----
    {1041, 129, u"%s には次のコンポーネントのインストールが必要です:"},
    {1041, 130, u"インストール(&I)"},
    {1041, 131, u"キャンセル(&C)"},
    {1041, 132, u"%s (%s) セットアップ"},
    {1041, 133, u"次のファイルが見つかりませんでした\n'%s'。"},
    {1041, 134, u"次のものをインストールできませんでした\n'%s'。"},
    {1041, 135, u"インストール エラー"},
    {1041, 136, u"%s をインストールしています。\r\nしばらくお待ちください..."},
    {1041, 137, u"使用法:\n"
                u"   setup.exe /オプション [省略可能なパラメーター]\n"
                u"\n"
                u"インストール オプション\n"
                u"   /i\tインストールを実行します。\n"
                u"   /a <管理用インストールの完全パス>\n"
                u"\t管理用インストールを実行します。\n"
                u"\n"
                u"表示オプション\n"
                u"   /quiet\n"
                u"\tサイレント モード、ユーザー操作なし\n"
                u"   /passive\n"
                u"\t無人モード - 進行状況バーのみ\n"
                u"\n"
                u"パブリック プロパティの設定\n"
                u"   PROPERTY=PropertyValue\n"
                u"\n"
                u"例: setup.exe /i /passive ABC=DEF"},
    {1041, 138, u"使用法"},
    {1041, 140, u"管理者権限が必要です。"},
    {1041, 141, u"このセットアップは誤った操作の種類 '%s' で作成されているため、続行できません。"},
    {1041, 142, u"回復できない内部エラーが発生しました。"},
    {1041, 143, u"この製品の新しいバージョンが既にインストールされています。このバージョンのインストールは続行できません。既存のバージョンを構成または削除するには、コントロール パネルの [プログラムの追加と削除] を使用してください。"},
    {1041, 144, u"この製品の古いバージョンが既にインストールされています。アップグレードしますか?"},
    {1041, 145, u"構成の変更を有効にするには、システムを再起動する必要があります。今すぐ再起動しますか?"},
    {1041, 146, u"パッチ '%s' を '%s' に適用しますか?"},
    {1041, 147, u"アップグレードするプログラムが存在しないか、アップグレード パッチが別のバージョンのプログラムを更新するものであるため、アップグレード パッチをインストールできません。アップグレードするプログラムがコンピューターにあること、および正しいアップグレード パッチであることを確認してください。"},
    {1041, 148, u"再確認(&R)"},
    {1041, 149, u"コンポーネントのダウンロード"},
    {1041, 150, u"コンポーネント '%s' のインストール パッケージがありません。手動でインストールするには:\n\n- 下のリンクからパッケージをダウンロードします;\n- '%s' をインストールします;\n- [再確認] ボタンを押してインストールを続行します。"},
    {1041, 151, u"'%s' のダウンロード ページ"},
    {1041, 152, u"次のファイルからインストール プロパティを読み取れません:\n'%s'。"},
    {1041, 153, u"このインストール パッケージは、このプロセッサの種類ではサポートされていません。"},
    {1041, 154, u"このインストール パッケージは、このプロセッサの種類ではサポートされていません。"},
    {1041, 155, u"インストールされていないコンポーネント:\n"},
    {1041, 156, u"%s 更新プログラム"},
    {1041, 157, u" - '%s'\n"},
    {1041, 158, u"\n製品のインストールを続行しますか?"},
    {1041, 159, u"インストールに失敗しました。製品はインストールされていません。\n\nログ ファイル:\n'%s'\nを '%s' に送信しますか?"},
    {1041, 160, u"この製品の古いバージョンが既にインストールされています。このバージョンではマイナー アップデートが無効です。[プログラムの追加と削除] を使用して現在のバージョンをアンインストールしてください。"},
    {1041, 161, u"ini ファイルが見つかりません:\r\n'%s'"},
    {1041, 162, u"\r\nログ ファイル:\r\n'%s'"},
    {1041, 163, u"製品をインストールできません。\r\nこの製品は %s 以降にインストールできます。"},
    {1041, 164, u"コンポーネント '%s' のインストール パッケージがありません。手動でインストールするには:\n\n- 下のリンクからパッケージをダウンロードします;\n- [ダウンロード] ボタンを押します;\n- ファイル '%s' を選択します;\n- '%s' をインストールします;\n- [再確認] ボタンを押してインストールを続行します。"},
    {1041, 165, u"エラー"},
    {1041, 167, u"前提条件 '%s' の更新パラメーターが見つかりません。\r\n\r\nエラー: セットアップの ini ファイルに更新パラメーターがありません"},
    {1041, 208, u"ファイルに書き込めません\n'%s'。\n\n%s"},
    {1041, 209, u"インストール '%s' は既に実行中です。"},
    {1041, 254, u"%s のセットアップでは次の手順を実行する必要があります:"},
    {1041, 255, u"インストール "},
    {1041, 256, u"アンインストール "},
    {1041, 257, u"続行(&N)"},

    // ---- Russian ----
    {1049, 129, u"Для %s необходимо установить следующие компоненты:"},
    {1049, 130, u"&Установить"},
    {1049, 131, u"&Отмена"},
    {1049, 132, u"Установка %s (%s)"},
    {1049, 133, u"Программе установки не удалось найти файл\n'%s'."},
    {1049, 134, u"Программе установки не удалось установить\n'%s'."},
    {1049, 135, u"Ошибка установки"},
    {1049, 136, u"Устанавливается %s.\r\nПодождите..."},
    {1049, 137, u"Использование:\n"
                u"   setup.exe /параметр [необязательное значение]\n"
                u"\n"
                u"Параметры установки\n"
                u"   /i\tВыполнить установку.\n"
                u"   /a <полный путь административной установки>\n"
                u"\tВыполнить административную установку.\n"
                u"\n"
                u"Параметры отображения\n"
                u"   /quiet\n"
                u"\tТихий режим, без участия пользователя\n"
                u"   /passive\n"
                u"\tАвтоматический режим - только индикатор хода работы\n"
                u"\n"
                u"Задание общих свойств\n"
                u"   СВОЙСТВО=Значение\n"
                u"\n"
                u"Пример: setup.exe /i /passive ABC=DEF"},
    {1049, 138, u"Справка"},
    {1049, 140, u"Требуются права администратора."},
    {1049, 141, u"Программа установки создана с неверным типом операции '%s' и не может продолжить работу."},
    {1049, 142, u"Произошла неустранимая внутренняя ошибка."},
    {1049, 143, u"Уже установлена более новая версия этого продукта. Установка этой версии невозможна. Чтобы настроить или удалить установленную версию продукта, воспользуйтесь разделом \"Установка и удаление программ\" панели управления."},
    {1049, 144, u"Уже установлена более старая версия этого продукта. Обновить её?"},
    {1049, 145, u"Чтобы изменения конфигурации вступили в силу, необходимо перезагрузить систему. Перезагрузить сейчас?"},
    {1049, 146, u"Применить исправление '%s' к '%s'?"},
    {1049, 147, u"Не удаётся установить исправление: обновляемая программа, возможно, отсутствует, или исправление предназначено для другой версии программы. Убедитесь, что обновляемая программа установлена на компьютере и что исправление выбрано верно."},
    {1049, 148, u"&Проверить снова"},
    {1049, 149, u"Загрузка компонента"},
    {1049, 150, u"Отсутствует установочный пакет компонента '%s'. Чтобы установить его вручную:\n\n- перейдите по ссылке ниже и загрузите пакет;\n- установите '%s';\n- нажмите кнопку 'Проверить снова', чтобы продолжить установку."},
    {1049, 151, u"Страница загрузки '%s'"},
    {1049, 152, u"Не удаётся прочитать свойство установки из файла:\n'%s'."},
    {1049, 153, u"Этот установочный пакет не поддерживается процессором данного типа."},
    {1049, 154, u"Этот установочный пакет не поддерживается процессором данного типа."},
    {1049, 155, u"Не установлены компоненты:\n"},
    {1049, 156, u"Обновление %s"},
    {1049, 157, u" - '%s'\n"},
    {1049, 158, u"\nПродолжить установку продукта?"},
    {1049, 159, u"Установка не удалась. Продукт не установлен.\n\nОтправить файл журнала:\n'%s'\nпо адресу '%s'?"},
    {1049, 160, u"Уже установлена более старая версия этого продукта. Малое обновление в этой версии отключено. Удалите текущую версию в разделе \"Установка и удаление программ\"."},
    {1049, 161, u"Не найден ini-файл:\r\n'%s'"},
    {1049, 162, u"\r\nФайл журнала:\r\n'%s'"},
    {1049, 163, u"Невозможно установить продукт.\r\nПродукт можно установить на %s и выше."},
    {1049, 164, u"Отсутствует установочный пакет компонента '%s'. Чтобы установить его вручную:\n\n- перейдите по ссылке ниже и загрузите пакет;\n- нажмите кнопку Загрузить;\n- выберите файл '%s';\n- установите '%s';\n- нажмите кнопку 'Проверить снова', чтобы продолжить установку."},
    {1049, 165, u"Ошибка"},
    {1049, 167, u"Не найден параметр обновления для компонента '%s'.\r\n\r\nОшибка: в ini-файле установки нет параметра обновления"},
    {1049, 208, u"Не удаётся записать в файл\n'%s'.\n\n%s"},
    {1049, 209, u"Установка '%s' уже запущена."},
    {1049, 254, u"Для установки %s необходимо выполнить следующие шаги:"},
    {1049, 255, u"Установить "},
    {1049, 256, u"Удалить "},
    {1049, 257, u"&Продолжить"},
    {0, 0, nullptr}};
// clang-format on
