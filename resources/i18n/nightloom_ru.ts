<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>ContinueOffer</name>
    <message>
        <source>Saved session</source>
        <translation>Сохранённый сеанс</translation>
    </message>
    <message>
        <source>The work folder holds a saved session. Continue it, or start a new one?</source>
        <translation>В рабочей папке есть сохранённый сеанс. Продолжить его или начать новый?</translation>
    </message>
    <message>
        <source>New session</source>
        <translation>Новый сеанс</translation>
    </message>
    <message>
        <source>the last session</source>
        <translation>последний сеанс</translation>
    </message>
    <message>
        <source>Continue %1: %2 frames, %3 min, %4</source>
        <translation>Продолжить %1: кадров: %2, %3 мин, %4</translation>
    </message>
</context>
<context>
    <name>QrDialog</name>
    <message>
        <source>New pairing code</source>
        <translation>Новый код сопряжения</translation>
    </message>
    <message>
        <source>Phones that opened the code&apos;s address may command the session: a new code disconnects them</source>
        <translation>Телефоны, открывшие адрес кода, могут управлять сеансом: новый код их отключает</translation>
    </message>
</context>
<context>
    <name></name>
    <message>
        <source>Continuing the stack of {}: {} frames stacked, {} s of exposure</source>
        <translation>Продолжение стека {}: сложено кадров: {}, выдержка {} с</translation>
    </message>
    <message>
        <source>Session successfully started after retry</source>
        <translation>Сессия успешно запущена после повторной попытки</translation>
    </message>
    <message>
        <source>Nightloom version {} started in {} ms.</source>
        <translation>Nightloom версии {} запущен за {} мс.</translation>
    </message>
    <message>
        <source>Starting new session...</source>
        <translation>Запуск новой сессии...</translation>
    </message>
    <message>
        <source>Restarting input scanner ...</source>
        <translation>Перезапуск сканера входных файлов...</translation>
    </message>
    <message>
        <source>Input scanner started</source>
        <translation>Сканер входных файлов запущен</translation>
    </message>
    <message>
        <source>Session start error: {}</source>
        <translation>Ошибка запуска сессии: {}</translation>
    </message>
    <message>
        <source>Session running in mode {} with alignment {}</source>
        <translation>Сессия запущена в режиме {}, выравнивание: {}</translation>
    </message>
    <message>
        <source>Input scanner stopped</source>
        <translation>Сканер входных файлов остановлен</translation>
    </message>
    <message>
        <source>The session could not be saved ({}); the state saved before is kept</source>
        <translation>Не удалось сохранить сеанс ({}); ранее сохранённое состояние сохранено</translation>
    </message>
    <message>
        <source>Continuing the saved session: {} frames stacked</source>
        <translation>Продолжение сохранённого сеанса: сложено кадров: {}</translation>
    </message>
    <message>
        <source>The field&apos;s size is not known (no WCS, pixel size or focal length): a frame pointing more than {} degree away is taken for a new target</source>
        <translation>Размер поля неизвестен (нет WCS, размера пикселя или фокусного расстояния): кадр, наведённый дальше чем на {} градус, считается новой целью</translation>
    </message>
    <message>
        <source>The stack of {}, {} frames, is kept in {}</source>
        <translation>Стек {}, кадров: {}, сохранён в {}</translation>
    </message>
    <message>
        <source>A new target, {}: the stack of {} is set aside and a new one starts</source>
        <translation>Новая цель, {}: стопка {} отложена, начинается новая</translation>
    </message>
    <message>
        <source>Session stopped</source>
        <translation>Сессия остановлена</translation>
    </message>
    <message>
        <source>Session paused</source>
        <translation>Сессия приостановлена</translation>
    </message>
    <message>
        <source>* Full processing time for &apos;{}&apos; : {} s</source>
        <translation>* Полное время обработки &apos;{}&apos;: {} с</translation>
    </message>
    <message>
        <source>Web server started. Reachable at {}</source>
        <translation>Веб-сервер запущен. Доступен по адресу {}</translation>
    </message>
    <message>
        <source>A new pairing code is made: phones paired before must scan the QR code again</source>
        <translation>Создан новый код сопряжения: ранее сопряжённые телефоны должны снова отсканировать QR-код</translation>
    </message>
    <message>
        <source>Web server stopped</source>
        <translation>Веб-сервер остановлен</translation>
    </message>
    <message>
        <source>Missing {}</source>
        <translation>Отсутствует {}</translation>
    </message>
    <message>
        <source>Your {} does not exist :
{}</source>
        <translation>Ваша {} не существует:
{}</translation>
    </message>
    <message>
        <source>Misplaced {}</source>
        <translation>Неверно расположена {}</translation>
    </message>
    <message>
        <source>Your {} :
{}

must not be the same as or a subfolder of your {} :
{}</source>
        <translation>Ваша {}:
{}

не должна совпадать с папкой, заданной как {}, или находиться внутри неё:
{}</translation>
    </message>
    <message>
        <source>The bayer pattern defined in your preferences differs from the one present in current image. Preferred: {} vs image: {}. Debayering result may be wrong.</source>
        <translation>Байеровский шаблон из настроек отличается от шаблона текущего изображения. В настройках: {}, в изображении: {}. Результат дебайеризации может быть неверным.</translation>
    </message>
    <message>
        <source>{} stopped</source>
        <translation>Этап {} остановлен</translation>
    </message>
    <message>
        <source>Start {} on {}</source>
        <translation>Этап {}: начало, {}</translation>
    </message>
    <message>
        <source>End {} on {} in {} ms</source>
        <translation>Этап {}: конец, {}, за {} мс</translation>
    </message>
    <message>
        <source>Error applying process &apos;{}&apos; to image {} : {} *** Image will be ignored</source>
        <translation>Ошибка обработки &apos;{}&apos; для изображения {}: {} *** Изображение будет пропущено</translation>
    </message>
    <message>
        <source>Bayer pattern inconsistency. Light: {} vs Master dark: {}. Dark subtraction is SKIPPED</source>
        <translation>Несовпадение шаблона Байера. Кадр: {}, мастер-дарк: {}. Вычитание дарка ПРОПУЩЕНО</translation>
    </message>
    <message>
        <source>Bayer pattern inconsistency. Light: {} vs Master flat: {}. Flat division is SKIPPED</source>
        <translation>Несовпадение шаблона Байера. Кадр: {}, мастер-флэт: {}. Деление на флэт ПРОПУЩЕНО</translation>
    </message>
    <message>
        <source>Calibration library: {} cannot be read and is skipped</source>
        <translation>Библиотека калибровки: {} не читается и пропущен</translation>
    </message>
    <message>
        <source>Calibration library: {} {}</source>
        <translation>Библиотека калибровки: {} {}</translation>
    </message>
    <message>
        <source>Calibration library: {} is {} {} as read, the frame {} {}: it is not applied</source>
        <translation>Библиотека калибровки: {} прочитан как {} {}, кадр {} {}: он не применяется</translation>
    </message>
    <message>
        <source>Calibration library: no master dark in {} fits the frames ({}): they are stacked without dark subtraction</source>
        <translation>Библиотека калибровки: ни один мастер-дарк в {} не подходит к кадрам ({}): они складываются без вычитания дарка</translation>
    </message>
    <message>
        <source>Calibration library: no master flat in {} fits the frames ({}): they are stacked without flat division</source>
        <translation>Библиотека калибровки: ни один мастер-флэт в {} не подходит к кадрам ({}): они складываются без деления на флэт</translation>
    </message>
    <message>
        <source>Calibration library: {} holds no light and is not applied</source>
        <translation>Библиотека калибровки: {} не содержит света и не применяется</translation>
    </message>
    <message>
        <source>Could not read master dark {}. Dark subtraction is SKIPPED</source>
        <translation>Не удалось прочитать мастер-дарк {}. Вычитание темнового кадра ПРОПУЩЕНО</translation>
    </message>
    <message>
        <source>Data structure inconsistency. Light: {} vs Master dark: {}. Dark subtraction is SKIPPED</source>
        <translation>Несовместимая структура данных. Световой кадр: {}, мастер-дарк: {}. Вычитание темнового кадра ПРОПУЩЕНО</translation>
    </message>
    <message>
        <source>Dark &amp; Light data types mismatch detected. Light: {} vs Master dark: {}. Converting Dark...</source>
        <translation>Типы данных темнового и светового кадров различаются. Световой кадр: {}, мастер-дарк: {}. Преобразование темнового кадра...</translation>
    </message>
    <message>
        <source>Could not read master flat {}. Flat division is SKIPPED</source>
        <translation>Не удалось прочитать мастер-флэт {}. Деление на плоское поле ПРОПУЩЕНО</translation>
    </message>
    <message>
        <source>Data structure inconsistency. Light: {} vs Master flat: {}. Flat division is SKIPPED</source>
        <translation>Несовместимая структура данных. Световой кадр: {}, мастер-флэт: {}. Деление на плоское поле ПРОПУЩЕНО</translation>
    </message>
    <message>
        <source>Could not stack image {} : {}. Image is DISCARDED</source>
        <translation>Не удалось добавить изображение {} в стек: {}. Изображение ОТБРОШЕНО</translation>
    </message>
    <message>
        <source>Image saved : {}</source>
        <translation>Изображение сохранено: {}</translation>
    </message>
    <message>
        <source>Failed to save image : {}</source>
        <translation>Не удалось сохранить изображение: {}</translation>
    </message>
    <message>
        <source>Error reading from file {} : {}</source>
        <translation>Ошибка чтения файла {}: {}</translation>
    </message>
    <message>
        <source>Successful image read from {}</source>
        <translation>Изображение успешно прочитано из {}</translation>
    </message>
    <message>
        <source>Port number validation failed : {}</source>
        <translation>Номер порта не прошёл проверку: {}</translation>
    </message>
    <message>
        <source>Folder validation failed : {}</source>
        <translation>Папки не прошли проверку: {}</translation>
    </message>
    <message>
        <source>Master file validation failed : {}</source>
        <translation>Мастер-файлы не прошли проверку: {}</translation>
    </message>
    <message>
        <source>Demo frames could not be simulated: {}</source>
        <translation>Не удалось смоделировать демонстрационные кадры: {}</translation>
    </message>
    <message>
        <source>Demo: simulated frames arrive in {} every {} s</source>
        <translation>Демо: смоделированные кадры поступают в {} каждые {} с</translation>
    </message>
    <message>
        <source>Demo: the last simulated frame is written</source>
        <translation>Демо: последний смоделированный кадр записан</translation>
    </message>
    <message>
        <source>Field not solved on a stack of {} frames: {}</source>
        <translation>Поле не решено по стеку из {} кадров: {}</translation>
    </message>
    <message>
        <source>Field solved in {} s: RA {} Dec {}, {} arcsec per pixel, {} by {} degrees, up {} degrees east of north</source>
        <translation>Поле решено за {} с: RA {} Dec {}, {} угл. сек. на пиксель, {} на {} градусов, верх на {} градусов к востоку от севера</translation>
    </message>
    <message>
        <source>The picture is mirrored: east and west are swapped</source>
        <translation>Изображение зеркальное: восток и запад поменялись местами</translation>
    </message>
    <message>
        <source>Exposure time {} s of {} is not usable: it counts as unknown</source>
        <translation>Время экспозиции {} с у {} непригодно: оно считается неизвестным</translation>
    </message>
    <message>
        <source>Unknown image save format &apos;{}&apos;: images are saved as jpg</source>
        <translation>Неизвестный формат сохранения изображений «{}»: изображения сохраняются в jpg</translation>
    </message>
    <message>
        <source>Master dark {} holds floating-point values up to {}, far beyond the 0 to 1 scale: they are subtracted as they stand, in ADU</source>
        <translation>Мастер-дарк {} содержит значения с плавающей точкой до {}, далеко за пределами шкалы от 0 до 1: они вычитаются как есть, в ADU</translation>
    </message>
    <message>
        <source>File {} holds the same pixels as {}: the frame is stacked once</source>
        <translation>Файл {} содержит те же пиксели, что и {}: кадр сложен только один раз</translation>
    </message>
    <message>
        <source>File {} arrived late: read after all</source>
        <translation>Файл {} пришёл с опозданием: он всё же прочитан</translation>
    </message>
    <message>
        <source>Skipped {} image files already in the scan folder</source>
        <translation>Пропущено файлов изображений, уже лежавших в папке сканирования: {}</translation>
    </message>
    <message>
        <source>Settings file: {}</source>
        <translation>Файл настроек: {}</translation>
    </message>
    <message>
        <source>No {} is set.
Choose it in the preferences, or set {} in the settings file {}</source>
        <translation>Не задана {}.
Выберите её в настройках или задайте {} в файле настроек {}</translation>
    </message>
    <message>
        <source>pre-process</source>
        <translation>предобработка</translation>
    </message>
    <message>
        <source>post-process</source>
        <translation>постобработка</translation>
    </message>
    <message>
        <source>Stacking result</source>
        <translation>Результат сложения</translation>
    </message>
    <message>
        <source>Process result</source>
        <translation>Результат обработки</translation>
    </message>
    <message>
        <source>FILE : {}</source>
        <translation>ФАЙЛ : {}</translation>
    </message>
    <message>
        <source>stack</source>
        <translation>сложение</translation>
    </message>
    <message>
        <source>save</source>
        <translation>сохранение</translation>
    </message>
    <message>
        <source>Image {} is kept out of the stack: {}</source>
        <translation>Изображение {} не допущено в стек: {}</translation>
    </message>
    <message>
        <source>Another night: its frames are aligned on the saved stack&apos;s stars and judged against this night&apos;s own good frames, not against the other night&apos;s sky, seeing and transparency</source>
        <translation>Другая ночь: её кадры выравниваются по звёздам сохранённого стека и оцениваются по хорошим кадрам этой ночи, а не по небу, сиингу и прозрачности другой ночи</translation>
    </message>
    <message>
        <source>This night&apos;s first {} good frames are what its frames are judged against: {} stars, shining at {} of the light of the saved stack&apos;s reference</source>
        <translation>Первые {} хороших кадров этой ночи — мерило для её кадров: {} звёзд, светящих на {} от света опорного кадра сохранённого стека</translation>
    </message>
    <message>
        <source>This night&apos;s first {} good frames are what its frames are judged against: {} stars</source>
        <translation>Первые {} хороших кадров этой ночи — мерило для её кадров: {} звёзд</translation>
    </message>
    <message>
        <source>Reference image {} is replaced by {}: {}</source>
        <translation>Опорное изображение {} заменено на {}: {}</translation>
    </message>
    <message>
        <source>last frame</source>
        <translation>последний кадр</translation>
    </message>
    <message>
        <source>background extraction</source>
        <translation>удаление фона</translation>
    </message>
    <message>
        <source>Final image {} could not be written: it is saved as {} instead</source>
        <translation>Итоговое изображение {} не удалось записать: оно сохранено как {}</translation>
    </message>
    <message>
        <source>Image {} is not stacked: the session stopped before its turn</source>
        <translation>Изображение {} не сложено: сеанс остановлен раньше его очереди</translation>
    </message>
    <message>
        <source>Image {} is taken out of the stack</source>
        <translation>Изображение {} убрано из стека</translation>
    </message>
    <message>
        <source>Master made: {}</source>
        <translation>Мастер создан: {}</translation>
    </message>
    <message>
        <source>Read-only {}</source>
        <translation>Запись запрещена: {}</translation>
    </message>
    <message>
        <source>Nightloom cannot write into your {} :
{}</source>
        <translation>Nightloom не может записывать в папку ({}):
{}</translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>About Nightloom</source>
        <translation>О программе Nightloom</translation>
    </message>
    <message>
        <source>Version :</source>
        <translation>Версия:</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>&lt;b&gt;Nightloom&lt;/b&gt; - Astrophoto livestacking tool</source>
        <translation>&lt;b&gt;Nightloom&lt;/b&gt; — инструмент живого стекинга для астрофотографии</translation>
    </message>
    <message>
        <source>Authors</source>
        <translation>Авторы</translation>
    </message>
    <message>
        <source>&lt;b&gt;Authors:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Авторы:&lt;/b&gt;</translation>
    </message>
    <message>
        <source>The Nightloom team</source>
        <translation>Команда Nightloom</translation>
    </message>
    <message>
        <source>&lt;b&gt;Contributors:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Участники:&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Nightloom beta testers :</source>
        <translation>Бета-тестеры Nightloom:</translation>
    </message>
    <message>
        <source>testing at the eyepiece and behind the camera</source>
        <translation>испытания у окуляра и за камерой</translation>
    </message>
    <message>
        <source>&lt;b&gt;Translators:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Переводчики:&lt;/b&gt;</translation>
    </message>
    <message>
        <source>The Nightloom team :</source>
        <translation>Команда Nightloom:</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>русский</translation>
    </message>
    <message>
        <source>Thanks</source>
        <translation>Благодарности</translation>
    </message>
    <message>
        <source>&lt;b&gt;Tools and libraries:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Инструменты и библиотеки:&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Web Image viewer : OpenSeaDragon - &lt;a href=&quot;https://openseadragon.github.io/&quot;&gt;openseadragon.github.io&lt;/a&gt; (BSD 3-Clause)</source>
        <translation>Веб-просмотрщик изображений: OpenSeaDragon — &lt;a href=&quot;https://openseadragon.github.io/&quot;&gt;openseadragon.github.io&lt;/a&gt; (BSD 3-Clause)</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Nightloom comes with absolutely no warranty.&lt;br&gt;It is free software: you may share and change it&lt;br&gt;under the terms of its license.</source>
        <translation>Nightloom поставляется без каких-либо гарантий.&lt;br&gt;Это свободная программа: вы можете распространять&lt;br&gt;и изменять её на условиях её лицензии.</translation>
    </message>
    <message>
        <source>Autostretch : after PixInsight&apos;s screen transfer function - &lt;a href=&quot;https://pixinsight.com/&quot;&gt;pixinsight.com&lt;/a&gt;</source>
        <translation>Автоматическое растяжение: по образцу screen transfer function из PixInsight — &lt;a href=&quot;https://pixinsight.com/&quot;&gt;pixinsight.com&lt;/a&gt;</translation>
    </message>
    <message>
        <source>User guide : &lt;a href=&quot;index.html&quot;&gt;Nightloom for observers&lt;/a&gt;</source>
        <translation>Руководство пользователя : &lt;a href=&quot;index.html&quot;&gt;Nightloom для наблюдателей&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Help : &lt;a href=&quot;troubleshooting.html&quot;&gt;when something goes wrong&lt;/a&gt;</source>
        <translation>Помощь : &lt;a href=&quot;troubleshooting.html&quot;&gt;если что-то пошло не так&lt;/a&gt;</translation>
    </message>
    <message>
        <source>License : &lt;a href=&quot;about.html#licence&quot;&gt;GNU General Public License, version 3 or later&lt;/a&gt;</source>
        <translation>Лицензия : &lt;a href=&quot;about.html#licence&quot;&gt;GNU General Public License версии 3 или более поздней&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Source code : &lt;a href=&quot;about.html#source&quot;&gt;how to get it&lt;/a&gt;</source>
        <translation>Исходный код : &lt;a href=&quot;about.html#source&quot;&gt;как его получить&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Image alignment library : &lt;a href=&quot;about.html#stelmatch&quot;&gt;Stelmatch&lt;/a&gt;, part of Nightloom</source>
        <translation>Библиотека выравнивания изображений : &lt;a href=&quot;about.html#stelmatch&quot;&gt;Stelmatch&lt;/a&gt;, часть Nightloom</translation>
    </message>
    <message>
        <source>Other libraries: see the &lt;a href=&quot;about.html#credits&quot;&gt;credits in the user guide&lt;/a&gt;</source>
        <translation>Другие библиотеки: см. &lt;a href=&quot;about.html#credits&quot;&gt;благодарности в руководстве пользователя&lt;/a&gt;</translation>
    </message>
</context>
<context>
    <name>CalibrationLibrary</name>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>no such folder</source>
        <translation>папка не найдена</translation>
    </message>
    <message>
        <source>unreadable</source>
        <translation>не читается</translation>
    </message>
    <message>
        <source>no masters in this folder yet</source>
        <translation>в этой папке пока нет мастеров</translation>
    </message>
</context>
<context>
    <name>FrameQualityPlot</name>
    <message>
        <source>No frames yet</source>
        <translation>Кадров пока нет</translation>
    </message>
    <message>
        <source>FWHM %1 px</source>
        <translation>FWHM %1 пикс.</translation>
    </message>
    <message>
        <source>Sky %1</source>
        <translation>Небо %1</translation>
    </message>
</context>
<context>
    <name>FrameTableModel</name>
    <message>
        <source>Calibrated by %1</source>
        <translation>Калибровка: %1</translation>
    </message>
    <message>
        <source>Against this night&apos;s first frames, whose stars shine at %1 of the reference&apos;s light</source>
        <translation>Относительно первых кадров этой ночи, звёзды которых светят на %1 от света опорного кадра</translation>
    </message>
    <message>
        <source>red %1, green %2, blue %3</source>
        <translation>красный %1, зелёный %2, синий %3</translation>
    </message>
    <message>
        <source>reference</source>
        <translation>опорный</translation>
    </message>
    <message>
        <source>accepted</source>
        <translation>принят</translation>
    </message>
    <message>
        <source>rejected</source>
        <translation>отклонён</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>сбой</translation>
    </message>
    <message>
        <source>dropped</source>
        <translation>изъят</translation>
    </message>
    <message>
        <source>duplicate</source>
        <translation>дубликат</translation>
    </message>
    <message>
        <source>late</source>
        <translation>опоздал</translation>
    </message>
    <message>
        <source>Frame</source>
        <translation>Кадр</translation>
    </message>
    <message>
        <source>The frame&apos;s file name</source>
        <translation>Имя файла кадра</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>Итог</translation>
    </message>
    <message>
        <source>What became of the frame; point at it for the reason</source>
        <translation>Что стало с кадром; наведите указатель, чтобы увидеть причину</translation>
    </message>
    <message>
        <source>FWHM px</source>
        <translation>FWHM пикс.</translation>
    </message>
    <message>
        <source>Star size: the median full width at half maximum, in pixels</source>
        <translation>Размер звёзд: медианная полная ширина на половине высоты, в пикселях</translation>
    </message>
    <message>
        <source>FWHM ″</source>
        <translation>FWHM ″</translation>
    </message>
    <message>
        <source>Star size on the sky, in arcseconds, when the pixel scale is known</source>
        <translation>Размер звёзд на небе в угловых секундах, когда известен масштаб пикселя</translation>
    </message>
    <message>
        <source>Ecc.</source>
        <translation>Эксц.</translation>
    </message>
    <message>
        <source>Median eccentricity of the stars: 0 round, towards 1 trailed</source>
        <translation>Медианный эксцентриситет звёзд: 0 — круглые, ближе к 1 — вытянутые</translation>
    </message>
    <message>
        <source>Stars</source>
        <translation>Звёзды</translation>
    </message>
    <message>
        <source>Stars found in the frame</source>
        <translation>Звёзды, найденные в кадре</translation>
    </message>
    <message>
        <source>Sky</source>
        <translation>Небо</translation>
    </message>
    <message>
        <source>Sky background level (grey, or red/green/blue)</source>
        <translation>Уровень фона неба (серый или красный/зелёный/синий)</translation>
    </message>
    <message>
        <source>Noise</source>
        <translation>Шум</translation>
    </message>
    <message>
        <source>Sky noise per pixel (grey, or red/green/blue)</source>
        <translation>Шум неба на пиксель (серый или красный/зелёный/синий)</translation>
    </message>
    <message>
        <source>Matches</source>
        <translation>Совпадения</translation>
    </message>
    <message>
        <source>Star patterns matched with the reference frame</source>
        <translation>Звёздные узоры, совпавшие с опорным кадром</translation>
    </message>
    <message>
        <source>Shift px</source>
        <translation>Сдвиг пикс.</translation>
    </message>
    <message>
        <source>Shift from the reference frame, x and y, in pixels</source>
        <translation>Сдвиг относительно опорного кадра по x и y, в пикселях</translation>
    </message>
    <message>
        <source>Rot. °</source>
        <translation>Пов. °</translation>
    </message>
    <message>
        <source>Rotation from the reference frame, in degrees</source>
        <translation>Поворот относительно опорного кадра, в градусах</translation>
    </message>
    <message>
        <source>Transp.</source>
        <translation>Прозр.</translation>
    </message>
    <message>
        <source>Transparency: the light of the stars against the reference frame&apos;s; under 1 through clouds, haze or dew</source>
        <translation>Прозрачность: свет звёзд относительно опорного кадра; меньше 1 при облаках, дымке или росе</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message>
        <source>When the frame came into the scan folder; point at it for the frame</source>
        <translation>Когда кадр появился в папке сканирования; наведите курсор, чтобы увидеть какой</translation>
    </message>
</context>
<context>
    <name>FramesPanel</name>
    <message>
        <source>Each filter&apos;s stack: its frames and their exposure</source>
        <translation>Стек каждого фильтра: его кадры и их экспозиция</translation>
    </message>
    <message>
        <source>A stack continued on another night: what it held, and what tonight&apos;s frames are judged against</source>
        <translation>Стек, продолженный в другую ночь: что в нём было и по чему оцениваются кадры этой ночи</translation>
    </message>
    <message>
        <source>Earlier nights: %1 frames, %2</source>
        <translation>Прошлые ночи: %1 кадров, %2</translation>
    </message>
    <message>
        <source>Judged against tonight&apos;s first frames (light %1)</source>
        <translation>Оценка по первым кадрам этой ночи (свет %1)</translation>
    </message>
    <message>
        <source>Tonight&apos;s frames are judged against tonight&apos;s own first good frames, whose stars shine at %1 of the light of the stack&apos;s reference: a night hazier than the first loses no frame, and a passing cloud is still kept out</source>
        <translation>Кадры этой ночи оцениваются по её собственным первым хорошим кадрам, звёзды которых светят на %1 от света опорного кадра стека: более мутная ночь не теряет ни одного кадра, а проходящее облако по-прежнему отсеивается</translation>
    </message>
    <message>
        <source>Judged against tonight&apos;s first frames</source>
        <translation>Оценка по первым кадрам этой ночи</translation>
    </message>
    <message>
        <source>%1: %2 frames, %3</source>
        <translation>%1: кадров %2, %3</translation>
    </message>
    <message>
        <source>no filter</source>
        <translation>без фильтра</translation>
    </message>
    <message>
        <source>Star size of the newest stacked frame</source>
        <translation>Размер звёзд последнего сложенного кадра</translation>
    </message>
    <message>
        <source>FWHM –</source>
        <translation>FWHM –</translation>
    </message>
    <message>
        <source>FWHM %1 px</source>
        <translation>FWHM %1 пикс.</translation>
    </message>
    <message>
        <source>FWHM %1 px
%2″</source>
        <translation>FWHM %1 пикс.
%2″</translation>
    </message>
    <message>
        <source>follow</source>
        <translation>следить</translation>
    </message>
    <message>
        <source>Keep the newest frame in sight as frames arrive</source>
        <translation>Показывать самый новый кадр по мере поступления кадров</translation>
    </message>
    <message>
        <source>Quality gate</source>
        <translation>Контроль качества</translation>
    </message>
    <message>
        <source>Keep blurred and clouded frames out of the stack</source>
        <translation>Не пускать в стек размытые и затянутые облаками кадры</translation>
    </message>
    <message>
        <source>FWHM ≤</source>
        <translation>FWHM ≤</translation>
    </message>
    <message>
        <source>Transparency ≥</source>
        <translation>Прозрачность ≥</translation>
    </message>
    <message>
        <source>A frame is kept out when its stars are this many times wider than the night&apos;s median</source>
        <translation>Кадр отбрасывается, когда его звёзды во столько раз шире медианы ночи</translation>
    </message>
    <message>
        <source>A frame is kept out when its stars give less of their light than in the first frame</source>
        <translation>Кадр отбрасывается, когда его звёзды дают меньше света, чем в первом кадре</translation>
    </message>
    <message>
        <source>Frames in the stack</source>
        <translation>Кадры в стеке</translation>
    </message>
    <message>
        <source>Frames the quality gate kept out of the stack</source>
        <translation>Кадры, которые фильтр качества не пустил в стек</translation>
    </message>
    <message>
        <source>Frames that could not be stacked (no alignment, another size)</source>
        <translation>Кадры, которые не удалось сложить (нет выравнивания, другой размер)</translation>
    </message>
    <message>
        <source>Take the newest stacked frame out of the stack again (a bump, a car&apos;s lights)</source>
        <translation>Убрать из стека последний сложенный кадр (толчок, фары машины)</translation>
    </message>
    <message>
        <source>Drop last frame</source>
        <translation>Убрать последний кадр</translation>
    </message>
    <message>
        <source>Star size (FWHM) and sky level of every frame of the session: dots were stacked, crosses were kept out</source>
        <translation>Размер звёзд (FWHM) и уровень неба каждого кадра сессии: точки — сложены, крестики — не допущены</translation>
    </message>
    <message>
        <source>Accepted: %1</source>
        <translation>Принято: %1</translation>
    </message>
    <message>
        <source>Rejected: %1</source>
        <translation>Отклонено: %1</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Сбоев: %1</translation>
    </message>
</context>
<context>
    <name>HistogramView</name>
    <message>
        <source>%1 px (%2 %)</source>
        <translation>%1 пикс. (%2 %)</translation>
    </message>
    <message>
        <source>Black: </source>
        <translation>Чёрный: </translation>
    </message>
    <message>
        <source>White: </source>
        <translation>Белый: </translation>
    </message>
</context>
<context>
    <name>I18n</name>
    <message>
        <source>Palette of the filters&apos; stacks</source>
        <translation>Палитра стеков по фильтрам</translation>
    </message>
    <message>
        <source>sum</source>
        <translation>сумма</translation>
    </message>
    <message>
        <source>mean</source>
        <translation>среднее</translation>
    </message>
    <message>
        <source>busy</source>
        <translation>занят</translation>
    </message>
    <message>
        <source>scanner</source>
        <translation>сканер</translation>
    </message>
    <message>
        <source>of</source>
        <translation>папки</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Профиль</translation>
    </message>
    <message>
        <source>Visual</source>
        <translation>Визуальный</translation>
    </message>
    <message>
        <source>starting...</source>
        <translation>запуск...</translation>
    </message>
    <message>
        <source>stopping...</source>
        <translation>остановка...</translation>
    </message>
    <message>
        <source>running</source>
        <comment>gender m</comment>
        <translation>работает</translation>
    </message>
    <message>
        <source>running</source>
        <comment>gender f</comment>
        <translation>работает</translation>
    </message>
    <message>
        <source>stopped</source>
        <comment>gender m</comment>
        <translation>остановлен</translation>
    </message>
    <message>
        <source>stopped</source>
        <comment>gender f</comment>
        <translation>остановлена</translation>
    </message>
    <message>
        <source>paused</source>
        <translation>на паузе</translation>
    </message>
    <message>
        <source>web server</source>
        <translation>веб-сервер</translation>
    </message>
    <message>
        <source>stack size</source>
        <translation>размер стека</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Сессия</translation>
    </message>
    <message>
        <source>scan folder</source>
        <translation>папка сканирования</translation>
    </message>
    <message>
        <source>work folder</source>
        <translation>рабочая папка</translation>
    </message>
    <message>
        <source>web folder</source>
        <translation>веб-папка</translation>
    </message>
    <message>
        <source>Red level</source>
        <translation>Уровень красного</translation>
    </message>
    <message>
        <source>Green level</source>
        <translation>Уровень зелёного</translation>
    </message>
    <message>
        <source>Blue level</source>
        <translation>Уровень синего</translation>
    </message>
    <message>
        <source>Color saturation</source>
        <translation>Насыщенность цвета</translation>
    </message>
    <message>
        <source>RGB balance active</source>
        <translation>Баланс RGB включён</translation>
    </message>
    <message>
        <source>Neutral sky: the sky background made grey</source>
        <translation>Нейтральное небо: фон неба становится серым</translation>
    </message>
    <message>
        <source>Black clipping</source>
        <translation>Отсечка чёрного</translation>
    </message>
    <message>
        <source>Midtones level</source>
        <translation>Уровень средних тонов</translation>
    </message>
    <message>
        <source>White clipping</source>
        <translation>Отсечка белого</translation>
    </message>
    <message>
        <source>Levels active</source>
        <translation>Уровни включены</translation>
    </message>
    <message>
        <source>Autostretch strength</source>
        <translation>Сила автоматического растяжения</translation>
    </message>
    <message>
        <source>Autostretch active</source>
        <translation>Автоматическое растяжение включено</translation>
    </message>
    <message>
        <source>Background extraction active</source>
        <translation>Вычитание фона включено</translation>
    </message>
    <message>
        <source>Background surface degree</source>
        <translation>Степень поверхности фона</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Field not solved</source>
        <translation>Поле не решено</translation>
    </message>
    <message>
        <source>Centre (J2000): RA {} ({}°), Dec {} ({}°)</source>
        <translation>Центр (J2000): RA {} ({}°), Dec {} ({}°)</translation>
    </message>
    <message>
        <source>Pixel scale: {} arcseconds</source>
        <translation>Масштаб: {} угл. сек. на пиксель</translation>
    </message>
    <message>
        <source>Field: {} by {} degrees</source>
        <translation>Поле: {} на {} градусов</translation>
    </message>
    <message>
        <source>The picture&apos;s up points {} degrees east of north</source>
        <translation>Верх снимка направлен на {} градусов к востоку от севера</translation>
    </message>
    <message>
        <source>Mirrored: east and west are swapped</source>
        <translation>Зеркальное: восток и запад поменялись местами</translation>
    </message>
    <message>
        <source>Not mirrored</source>
        <translation>Не зеркальное</translation>
    </message>
    <message>
        <source>In the field: {}</source>
        <translation>В поле: {}</translation>
    </message>
    <message>
        <source>Field</source>
        <translation>Поле</translation>
    </message>
    <message>
        <source>The image server is still stopping: it can be started again once it has stopped</source>
        <translation>Сервер изображений ещё останавливается: его можно будет запустить снова после остановки</translation>
    </message>
    <message>
        <source>Create launcher</source>
        <translation>Создать ярлык запуска</translation>
    </message>
    <message>
        <source>Add Nightloom to your system menu, among the graphics apps?
The menu entry will start %1</source>
        <translation>Добавить Nightloom в системное меню, к графическим приложениям?
Пункт меню будет запускать %1</translation>
    </message>
    <message>
        <source>Nightloom launcher created / updated.</source>
        <translation>Ярлык Nightloom создан / обновлён.</translation>
    </message>
    <message>
        <source>You&apos;ll find Nightloom with the graphics apps</source>
        <translation>Nightloom появится среди графических приложений</translation>
    </message>
    <message>
        <source>Welcome to Nightloom</source>
        <translation>Добро пожаловать в Nightloom</translation>
    </message>
    <message>
        <source>It appears this is your first use of Nightloom. Welcome !</source>
        <translation>Похоже, вы впервые пользуетесь Nightloom. Добро пожаловать!</translation>
    </message>
    <message>
        <source>Nightloom stacks the frames your capture program writes into a folder: the scan folder. Its results go to the work folder.</source>
        <translation>Nightloom складывает кадры, которые ваша программа съёмки записывает в папку: папку сканирования. Результаты попадают в рабочую папку.</translation>
    </message>
    <message>
        <source>Try the demo to watch a session on simulated frames, with folders of its own and your settings left alone, or open the preferences to set the Scan and Work folders.</source>
        <translation>Попробуйте демо, чтобы посмотреть сеанс на смоделированных кадрах, со своими папками и без изменения ваших настроек, или откройте настройки, чтобы указать папку сканирования и рабочую папку.</translation>
    </message>
    <message>
        <source>Try the demo</source>
        <translation>Попробовать демо</translation>
    </message>
    <message>
        <source>Open the preferences</source>
        <translation>Открыть настройки</translation>
    </message>
    <message>
        <source>Total stack exp. time: {}</source>
        <translation>Суммарная выдержка стека: {}</translation>
    </message>
    <message>
        <source>Total frame proc. time: {} s</source>
        <translation>Полное время обработки кадра: {} с</translation>
    </message>
    <message>
        <source>Session cannot start

</source>
        <translation>Не удаётся запустить сессию

</translation>
    </message>
    <message>
        <source>Do you want to fix the issue in Nightloom preferences ?</source>
        <translation>Исправить проблему в настройках Nightloom?</translation>
    </message>
    <message>
        <source>Session start aborted</source>
        <translation>Запуск сессии отменён</translation>
    </message>
    <message>
        <source>Your settings could not be saved

Details : {}</source>
        <translation>Не удалось сохранить настройки

Подробности: {}</translation>
    </message>
    <message>
        <source>Port {} is already in use.</source>
        <translation>Порт {} уже занят.</translation>
    </message>
    <message>
        <source>Could not start web server</source>
        <translation>Не удалось запустить веб-сервер</translation>
    </message>
    <message>
        <source>Change server port number in preferences and start server again</source>
        <translation>Измените номер порта сервера в настройках и запустите сервер снова</translation>
    </message>
    <message>
        <source>Web server access is limited</source>
        <translation>Доступ к веб-серверу ограничен</translation>
    </message>
    <message>
        <source>Web server IP address is 127.0.0.1.

Server won&apos;t be reachable by other machines. Please check your network connection</source>
        <translation>IP-адрес веб-сервера — 127.0.0.1.

Сервер будет недоступен с других компьютеров. Проверьте сетевое подключение</translation>
    </message>
    <message>
        <source>Last frame, not the stack</source>
        <translation>Последний кадр, не стек</translation>
    </message>
    <message>
        <source>Last frame: waiting for the next one; this is the stack</source>
        <translation>Последний кадр: ждём следующий; сейчас показан стек</translation>
    </message>
    <message>
        <source>Exp. {}</source>
        <translation>Выд. {}</translation>
    </message>
    <message>
        <source>{} s/frame</source>
        <translation>{} с/кадр</translation>
    </message>
    <message>
        <source>Stack: {}</source>
        <translation>Стек: {}</translation>
    </message>
</context>
<context>
    <name>MakeMasterDialog</name>
    <message>
        <source>Make master</source>
        <translation>Создать мастер</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Тип</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Дарк</translation>
    </message>
    <message>
        <source>Flat</source>
        <translation>Флэт</translation>
    </message>
    <message>
        <source>Bias</source>
        <translation>Bias</translation>
    </message>
    <message>
        <source>Dark flat</source>
        <translation>Дарк флэта</translation>
    </message>
    <message>
        <source>Frames folder</source>
        <translation>Папка кадров</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Bias or dark flat to take off</source>
        <translation>Вычитаемый bias или дарк флэта</translation>
    </message>
    <message>
        <source>none</source>
        <translation>нет</translation>
    </message>
    <message>
        <source>Master file</source>
        <translation>Файл мастера</translation>
    </message>
    <message>
        <source>Make</source>
        <translation>Создать</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>%1 frames</source>
        <translation>кадров: %1</translation>
    </message>
    <message>
        <source>gain %1</source>
        <translation>усиление %1</translation>
    </message>
    <message>
        <source>%1 hot pixels</source>
        <translation>горячих пикселей: %1</translation>
    </message>
</context>
<context>
    <name>PreferencesDialog</name>
    <message>
        <source>Your {} does not exist :
{}</source>
        <translation>Папка не существует ({}):
{}</translation>
    </message>
    <message>
        <source>Your {} :
{}

must not be the same as or a subfolder of your scan folder :
{}</source>
        <translation>Папка ({}):
{}

не должна совпадать с папкой сканирования или находиться внутри неё:
{}</translation>
    </message>
    <message>
        <source>Choose your {} or switch it off</source>
        <translation>Выберите файл ({}) или отключите его</translation>
    </message>
    <message>
        <source>Your {} is not a readable image :
{}</source>
        <translation>Файл ({}) не является читаемым изображением:
{}</translation>
    </message>
    <message>
        <source>Your master dark ({}) and master flat ({}) do not have the same size</source>
        <translation>Мастер-дарк ({}) и мастер-флэт ({}) разного размера</translation>
    </message>
    <message>
        <source>Select scan folder</source>
        <translation>Выберите папку сканирования</translation>
    </message>
    <message>
        <source>Select work folder</source>
        <translation>Выберите рабочую папку</translation>
    </message>
    <message>
        <source>Select web folder</source>
        <translation>Выберите веб-папку</translation>
    </message>
    <message>
        <source>Select master dark file</source>
        <translation>Выберите файл мастер-дарка</translation>
    </message>
    <message>
        <source>Select master flat file</source>
        <translation>Выберите файл мастер-флэта</translation>
    </message>
    <message>
        <source>Web server port number must be a number between 1024 and 65535</source>
        <translation>Номер порта веб-сервера должен быть числом от 1024 до 65535</translation>
    </message>
    <message>
        <source>Port {} is already in use by another program</source>
        <translation>Порт {} уже занят другой программой</translation>
    </message>
    <message>
        <source>master dark</source>
        <translation>мастер-дарк</translation>
    </message>
    <message>
        <source>master flat</source>
        <translation>мастер-флэт</translation>
    </message>
    <message>
        <source>Wrong value</source>
        <translation>Неверное значение</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Профиль</translation>
    </message>
    <message>
        <source>Debug logs</source>
        <translation>Отладочные журналы</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>Restart needed</source>
        <translation>Нужен перезапуск</translation>
    </message>
    <message>
        <source>You need to restart Nightloom for these changes to take effect :

</source>
        <translation>Перезапустите Nightloom, чтобы эти изменения вступили в силу:

</translation>
    </message>
    <message>
        <source>Select calibration library folder</source>
        <translation>Выберите папку библиотеки калибровки</translation>
    </message>
</context>
<context>
    <name>PrefsDialog</name>
    <message>
        <source>Nightloom preferences</source>
        <translation>Настройки Nightloom</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Общие</translation>
    </message>
    <message>
        <source>Scanner</source>
        <translation>Сканер</translation>
    </message>
    <message>
        <source>&amp;Scan folder...</source>
        <translation>Папка &amp;сканирования...</translation>
    </message>
    <message>
        <source>Memory use</source>
        <translation>Использование памяти</translation>
    </message>
    <message>
        <source>Greedy</source>
        <translation>Жадно</translation>
    </message>
    <message>
        <source>Unfair</source>
        <translation>Нечестно</translation>
    </message>
    <message>
        <source>Fair</source>
        <translation>Честно</translation>
    </message>
    <message>
        <source>Scared</source>
        <translation>Осторожно</translation>
    </message>
    <message>
        <source>Core - restart needed</source>
        <translation>Основное — нужен перезапуск</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>Профиль</translation>
    </message>
    <message>
        <source>&amp;Electronically Assisted Astronomy</source>
        <translation>&amp;Электронно-ассистированная астрономия</translation>
    </message>
    <message>
        <source>Astro&amp;photo Session Monitoring</source>
        <translation>Контроль &amp;астрофотосессии</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Язык</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Системный</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Данные</translation>
    </message>
    <message>
        <source>Detailed &amp;logs</source>
        <translation>Подробные &amp;журналы</translation>
    </message>
    <message>
        <source>&amp;Usage stats</source>
        <translation>Статистика &amp;использования</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Обработка</translation>
    </message>
    <message>
        <source>Preprocess</source>
        <translation>Предобработка</translation>
    </message>
    <message>
        <source>Hot pixels</source>
        <translation>Горячие пиксели</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Удалять</translation>
    </message>
    <message>
        <source>Dark subtraction</source>
        <translation>Вычитание дарка</translation>
    </message>
    <message>
        <source>&amp;Active</source>
        <translation>&amp;Включено</translation>
    </message>
    <message>
        <source>Master &amp;dark...</source>
        <translation>Мастер-&amp;дарк...</translation>
    </message>
    <message>
        <source>Flat calibration</source>
        <translation>Калибровка флэтом</translation>
    </message>
    <message>
        <source>A&amp;ctive</source>
        <translation>В&amp;ключено</translation>
    </message>
    <message>
        <source>Master &amp;flat...</source>
        <translation>Мастер-&amp;флэт...</translation>
    </message>
    <message>
        <source>Debayering</source>
        <translation>Дебайеризация</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Вывод</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранение</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>Формат</translation>
    </message>
    <message>
        <source>T&amp;IFF</source>
        <translation>T&amp;IFF</translation>
    </message>
    <message>
        <source>PN&amp;G</source>
        <translation>PN&amp;G</translation>
    </message>
    <message>
        <source>&amp;JPEG</source>
        <translation>&amp;JPEG</translation>
    </message>
    <message>
        <source>Output folders</source>
        <translation>Папки вывода</translation>
    </message>
    <message>
        <source>&amp;Work folder...</source>
        <translation>&amp;Рабочая папка...</translation>
    </message>
    <message>
        <source>We&amp;b folder...</source>
        <translation>Веб-&amp;папка...</translation>
    </message>
    <message>
        <source>Autosave</source>
        <translation>Автосохранение</translation>
    </message>
    <message>
        <source>Save processed image to disk when stopping a running session. Can be overridden at runtime</source>
        <translation>Сохранять обработанное изображение на диск при остановке идущей сессии. Можно изменить в момент остановки</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>Сервер</translation>
    </message>
    <message>
        <source>1024 to 65535</source>
        <translation>от 1024 до 65535</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Dedicacted web f&amp;older</source>
        <translation>&amp;Отдельная веб-папка</translation>
    </message>
    <message>
        <source>&amp;Timestamped result on session stop</source>
        <translation>Результат с отметкой времени при &amp;завершении сессии</translation>
    </message>
    <message>
        <source>Port &amp;number</source>
        <translation>&amp;Номер порта</translation>
    </message>
    <message>
        <source>Background extraction</source>
        <translation>Вычитание фона</translation>
    </message>
    <message>
        <source>Remove the sky gradient and colour cast</source>
        <translation>Убирать градиент и цветовой оттенок неба</translation>
    </message>
    <message>
        <source>Starting value of the processing panel&apos;s Background extraction group</source>
        <translation>Начальное значение группы «Вычитание фона» панели обработки</translation>
    </message>
    <message>
        <source>Surface degree</source>
        <translation>Степень поверхности</translation>
    </message>
    <message>
        <source>Also save the linear stack with its background removed (FITS)</source>
        <translation>Сохранять также линейный стек с вычтенным фоном (FITS)</translation>
    </message>
    <message>
        <source>Frame quality</source>
        <translation>Качество кадров</translation>
    </message>
    <message>
        <source>Quality gate</source>
        <translation>Фильтр качества</translation>
    </message>
    <message>
        <source>Whether frames that fail the limits below are kept out of the stack</source>
        <translation>Не пускать ли в стек кадры, не прошедшие пределы ниже</translation>
    </message>
    <message>
        <source>As the profile has it (on in both)</source>
        <translation>Как в профиле (вкл. в обоих)</translation>
    </message>
    <message>
        <source>Always on</source>
        <translation>Всегда включён</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Выключен</translation>
    </message>
    <message>
        <source>Star size (FWHM) above the running median, times</source>
        <translation>Размер звёзд (FWHM) больше текущей медианы, раз</translation>
    </message>
    <message>
        <source>A frame whose stars are this many times larger than the session&apos;s median so far is kept out (focus drift, wind, a bump)</source>
        <translation>Кадр, звёзды которого во столько раз крупнее медианы сессии на этот момент, не допускается (уход фокуса, ветер, толчок)</translation>
    </message>
    <message>
        <source>Stars fewer than the reference frame&apos;s, times</source>
        <translation>Звёзд меньше, чем в опорном кадре, доля</translation>
    </message>
    <message>
        <source>A frame showing less than this share of the reference frame&apos;s stars is kept out (clouds, dew)</source>
        <translation>Кадр, где видна меньшая доля звёзд опорного кадра, не допускается (облака, роса)</translation>
    </message>
    <message>
        <source>Sky brighter than the running median, times</source>
        <translation>Небо ярче текущей медианы, раз</translation>
    </message>
    <message>
        <source>A frame whose sky is this many times brighter than the session&apos;s median so far is kept out (clouds lit by the town, dawn, headlights)</source>
        <translation>Кадр, небо которого во столько раз ярче медианы сессии на этот момент, не допускается (облака, подсвеченные городом, рассвет, фары)</translation>
    </message>
    <message>
        <source>Optics, for star sizes in arcseconds</source>
        <translation>Оптика, для размера звёзд в угловых секундах</translation>
    </message>
    <message>
        <source>Camera pixel size</source>
        <translation>Размер пикселя камеры</translation>
    </message>
    <message>
        <source>For star sizes in arcseconds, when the frames do not tell it</source>
        <translation>Для размера звёзд в угловых секундах, когда кадры его не сообщают</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
    <message>
        <source> µm</source>
        <translation> мкм</translation>
    </message>
    <message>
        <source>Focal length</source>
        <translation>Фокусное расстояние</translation>
    </message>
    <message>
        <source>For star sizes in arcseconds, when the frames do not tell it (with reducer or barlow)</source>
        <translation>Для размера звёзд в угловых секундах, когда кадры его не сообщают (с редуктором или линзой Барлоу)</translation>
    </message>
    <message>
        <source> mm</source>
        <translation> мм</translation>
    </message>
    <message>
        <source>Calibration library</source>
        <translation>Библиотека калибровки</translation>
    </message>
    <message>
        <source>Librar&amp;y folder...</source>
        <translation>Папка &amp;библиотеки...</translation>
    </message>
    <message>
        <source>none: only the master files of the Process tab</source>
        <translation>нет: только файлы мастеров вкладки «Обработка»</translation>
    </message>
    <message>
        <source>Each frame is calibrated by the masters here that fit it (size, Bayer pattern, binning, gain, exposure, temperature, filter), unless a master file of the Process tab is active.</source>
        <translation>Каждый кадр калибруется подходящими ему мастерами из этой папки (размер, шаблон Байера, биннинг, усиление, выдержка, температура, фильтр), если не включён файл мастера на вкладке «Обработка».</translation>
    </message>
    <message>
        <source>Master</source>
        <translation>Мастер</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message>
        <source>Figures</source>
        <translation>Характеристики</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Папки</translation>
    </message>
</context>
<context>
    <name>SaveWaitDialog</name>
    <message>
        <source>Saving remaining images</source>
        <translation>Сохранение оставшихся изображений</translation>
    </message>
    <message>
        <source>Please wait while all images are saved to disk</source>
        <translation>Подождите, пока все изображения сохраняются на диск</translation>
    </message>
    <message>
        <source>Number of remaining images to save :</source>
        <translation>Осталось сохранить изображений:</translation>
    </message>
    <message>
        <source>Discard unsaved images and quit</source>
        <translation>Отбросить несохранённые изображения и выйти</translation>
    </message>
</context>
<context>
    <name>SessionStopDialog</name>
    <message>
        <source>Session stop</source>
        <translation>Остановка сессии</translation>
    </message>
    <message>
        <source>Stopping the current session will reset the stack and all image enhancements.</source>
        <translation>Остановка текущей сессии сбросит стек и все улучшения изображения.</translation>
    </message>
    <message>
        <source>Are you sure you want to stop the current session ?</source>
        <translation>Вы действительно хотите остановить текущую сессию?</translation>
    </message>
    <message>
        <source>Timestamped result on session &amp;stop</source>
        <translation>Результат с отметкой времени при &amp;завершении сессии</translation>
    </message>
</context>
<context>
    <name>UserGuide</name>
    <message>
        <source>en</source>
        <comment>Language code of the user guide pages to open: their file names carry it (first-night.fr.html)</comment>
        <translation>ru</translation>
    </message>
    <message>
        <source>User guide</source>
        <translation>Руководство пользователя</translation>
    </message>
    <message>
        <source>The user guide is not installed. The package puts it in /usr/share/doc/nightloom/guide.</source>
        <translation>Руководство пользователя не установлено. Пакет помещает его в /usr/share/doc/nightloom/guide.</translation>
    </message>
    <message>
        <source>No web browser could be started. The page is:
%1</source>
        <translation>Не удалось запустить веб-браузер. Страница:
%1</translation>
    </message>
    <message>
        <source>Copy the address</source>
        <translation>Копировать адрес</translation>
    </message>
</context>
<context>
    <name>nightloom::MakeMasterDialog</name>
    <message>
        <source>Folder of calibration frames</source>
        <translation>Папка калибровочных кадров</translation>
    </message>
    <message>
        <source>Master bias or dark flat</source>
        <translation>Мастер bias или дарк флэта</translation>
    </message>
    <message>
        <source>FITS files (*.fits *.fit *.fts)</source>
        <translation>Файлы FITS (*.fits *.fit *.fts)</translation>
    </message>
    <message>
        <source>No FITS frames in %1</source>
        <translation>В %1 нет кадров FITS</translation>
    </message>
    <message>
        <source>Choose the master&apos;s file</source>
        <translation>Выберите файл мастера</translation>
    </message>
    <message>
        <source>Combining %1 frames...</source>
        <translation>Объединение кадров: %1...</translation>
    </message>
    <message>
        <source>Cancelled: nothing was written</source>
        <translation>Отменено: ничего не записано</translation>
    </message>
    <message>
        <source>Master made: %1</source>
        <translation>Мастер создан: %1</translation>
    </message>
</context>
<context>
    <name>stack_window</name>
    <message>
        <source>Continue a saved stack...</source>
        <translation>Продолжить сохранённый стек...</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation>Фильтры</translation>
    </message>
    <message>
        <source>Palette</source>
        <translation>Палитра</translation>
    </message>
    <message>
        <source>How the stacks of frames taken through filters make the colour picture: auto picks from the filters present</source>
        <translation>Как стеки кадров, снятых через фильтры, составляют цветное изображение: auto выбирает по имеющимся фильтрам</translation>
    </message>
    <message>
        <source>Neutral sky</source>
        <translation>Нейтральное небо</translation>
    </message>
    <message>
        <source>Balance the colours so that the sky background is grey; the levels above act on top of it</source>
        <translation>Сбалансировать цвета так, чтобы фон неба был серым; уровни выше действуют поверх</translation>
    </message>
    <message>
        <source>O</source>
        <translation>O</translation>
    </message>
    <message>
        <source>&amp;Annotations</source>
        <translation>&amp;Аннотации</translation>
    </message>
    <message>
        <source>Show / hide the names of the catalogued objects on the stack, once its field is solved</source>
        <translation>Показать / скрыть названия каталожных объектов на стеке, когда его поле решено</translation>
    </message>
    <message>
        <source>&amp;Field</source>
        <translation>&amp;Поле</translation>
    </message>
    <message>
        <source>Where the telescope points and what the picture shows, from the plate solve of the stack</source>
        <translation>Куда направлен телескоп и что показывает снимок, по астрометрическому решению стека</translation>
    </message>
    <message>
        <source>Nightloom</source>
        <translation>Nightloom</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <source>&amp;Session</source>
        <translation>&amp;Сессия</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <source>&amp;Image</source>
        <translation>&amp;Изображение</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <source>&amp;Utilities</source>
        <translation>С&amp;ервис</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>Спр&amp;авка</translation>
    </message>
    <message>
        <source>Main controls</source>
        <translation>Основное управление</translation>
    </message>
    <message>
        <source>Session</source>
        <translation>Сессия</translation>
    </message>
    <message>
        <source>START</source>
        <translation>СТАРТ</translation>
    </message>
    <message>
        <source>Start / Resume session</source>
        <translation>Начать / продолжить сессию</translation>
    </message>
    <message>
        <source>R</source>
        <translation>R</translation>
    </message>
    <message>
        <source>PAUSE</source>
        <translation>ПАУЗА</translation>
    </message>
    <message>
        <source>Pause session</source>
        <translation>Приостановить сессию</translation>
    </message>
    <message>
        <source>STOP</source>
        <translation>СТОП</translation>
    </message>
    <message>
        <source>Stop Session</source>
        <translation>Остановить сессию</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Stack</source>
        <translation>Стек</translation>
    </message>
    <message>
        <source>Align frames before stacking</source>
        <translation>Выравнивать кадры перед сложением</translation>
    </message>
    <message>
        <source>Align</source>
        <translation>Выравнивание</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>Stacking method</source>
        <translation>Метод сложения</translation>
    </message>
    <message>
        <source>Threshold:</source>
        <translation>Порог:</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Required number of common asterisms with stack reference</source>
        <translation>Требуемое число общих астеризмов с опорным кадром стека</translation>
    </message>
    <message>
        <source>How many subs have been stacked in this session</source>
        <translation>Сколько кадров сложено в этой сессии</translation>
    </message>
    <message>
        <source>Stack total exposure time</source>
        <translation>Суммарная выдержка стека</translation>
    </message>
    <message>
        <source>Image server</source>
        <translation>Сервер изображений</translation>
    </message>
    <message>
        <source>Start image server</source>
        <translation>Запустить сервер изображений</translation>
    </message>
    <message>
        <source>W</source>
        <translation>W</translation>
    </message>
    <message>
        <source>Stop image server</source>
        <translation>Остановить сервер изображений</translation>
    </message>
    <message>
        <source>Image saver</source>
        <translation>Сохранение изображений</translation>
    </message>
    <message>
        <source>Save current</source>
        <translation>Сохранить текущее</translation>
    </message>
    <message>
        <source>Save current image to disk</source>
        <translation>Сохранить текущее изображение на диск</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>Save every new image in a timestamped file</source>
        <translation>Сохранять каждое новое изображение в файл с отметкой времени</translation>
    </message>
    <message>
        <source>Save every frame</source>
        <translation>Сохранять каждый кадр</translation>
    </message>
    <message>
        <source>F</source>
        <translation>F</translation>
    </message>
    <message>
        <source>Workers</source>
        <translation>Обработчики</translation>
    </message>
    <message>
        <source>Queue size</source>
        <translation>Очередь</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Pre-process</source>
        <translation>Предобработка</translation>
    </message>
    <message>
        <source>status</source>
        <translation>состояние</translation>
    </message>
    <message>
        <source>Process</source>
        <translation>Обработка</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Сохранение</translation>
    </message>
    <message>
        <source>Issues</source>
        <translation>Проблемы</translation>
    </message>
    <message>
        <source>Show issues in session log</source>
        <translation>Показать проблемы в журнале сессии</translation>
    </message>
    <message>
        <source>Session log</source>
        <translation>Журнал сессии</translation>
    </message>
    <message>
        <source>Acknowledge</source>
        <translation>Подтвердить</translation>
    </message>
    <message>
        <source>Acknowledge all issues</source>
        <translation>Подтвердить все проблемы</translation>
    </message>
    <message>
        <source>issues only</source>
        <translation>только проблемы</translation>
    </message>
    <message>
        <source>Show issues only</source>
        <translation>Показывать только проблемы</translation>
    </message>
    <message>
        <source>follow</source>
        <translation>следить</translation>
    </message>
    <message>
        <source>Ensure latest events are visible</source>
        <translation>Держать последние события на виду</translation>
    </message>
    <message>
        <source>Processing</source>
        <translation>Обработка</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation>Гистограмма</translation>
    </message>
    <message>
        <source>Auto stretch</source>
        <translation>Автоматическое растяжение</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Включено</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation>Сила</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>Сбросить</translation>
    </message>
    <message>
        <source>Reset parameters to their default values</source>
        <translation>Вернуть параметрам значения по умолчанию</translation>
    </message>
    <message>
        <source>Reload</source>
        <translation>Вернуть</translation>
    </message>
    <message>
        <source>Set parameters to the value they had on latest &apos;apply&apos;</source>
        <translation>Вернуть параметрам значения последнего «Применить»</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Применить</translation>
    </message>
    <message>
        <source>Apply current parameters</source>
        <translation>Применить текущие параметры</translation>
    </message>
    <message>
        <source>Levels</source>
        <translation>Уровни</translation>
    </message>
    <message>
        <source>black</source>
        <translation>чёрный</translation>
    </message>
    <message>
        <source>midtones</source>
        <translation>средние тона</translation>
    </message>
    <message>
        <source>white</source>
        <translation>белый</translation>
    </message>
    <message>
        <source>RGB Balance</source>
        <translation>Баланс RGB</translation>
    </message>
    <message>
        <source>G</source>
        <translation>G</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Насыщенность</translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation>&amp;Выход</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Quit Nightloom</source>
        <translation>Выйти из Nightloom</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Ack. issues</source>
        <translation>Подтвердить проблемы</translation>
    </message>
    <message>
        <source>K</source>
        <translation>K</translation>
    </message>
    <message>
        <source>&amp;Preferences...</source>
        <translation>&amp;Настройки...</translation>
    </message>
    <message>
        <source>Open preferences box</source>
        <translation>Открыть окно настроек</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>&amp;Reset zoom</source>
        <translation>&amp;Сбросить масштаб</translation>
    </message>
    <message>
        <source>Reset zoom (1:1)</source>
        <translation>Сбросить масштаб (1:1)</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>&amp;Увеличить</translation>
    </message>
    <message>
        <source>Zoom in 10%</source>
        <translation>Увеличить на 10 %</translation>
    </message>
    <message>
        <source>Y</source>
        <translation>Y</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>У&amp;меньшить</translation>
    </message>
    <message>
        <source>Zoom out 10%</source>
        <translation>Уменьшить на 10 %</translation>
    </message>
    <message>
        <source>H</source>
        <translation>H</translation>
    </message>
    <message>
        <source>Ad&amp;just</source>
        <translation>&amp;Вписать</translation>
    </message>
    <message>
        <source>Fit image in view</source>
        <translation>Вписать изображение в окно</translation>
    </message>
    <message>
        <source>Main &amp;controls</source>
        <translation>&amp;Основное управление</translation>
    </message>
    <message>
        <source>Show / hide main controls</source>
        <translation>Показать / скрыть основное управление</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>&amp;Processing panel</source>
        <translation>Панель о&amp;бработки</translation>
    </message>
    <message>
        <source>Show / hide processing panel</source>
        <translation>Показать / скрыть панель обработки</translation>
    </message>
    <message>
        <source>P</source>
        <translation>P</translation>
    </message>
    <message>
        <source>Session &amp;log</source>
        <translation>&amp;Журнал сессии</translation>
    </message>
    <message>
        <source>Show / hide session log</source>
        <translation>Показать / скрыть журнал сессии</translation>
    </message>
    <message>
        <source>L</source>
        <translation>L</translation>
    </message>
    <message>
        <source>Image onl&amp;y</source>
        <translation>Только &amp;изображение</translation>
    </message>
    <message>
        <source>Hide currently visible panels to maximize image display</source>
        <translation>Скрыть видимые панели, чтобы изображение заняло всё окно</translation>
    </message>
    <message>
        <source>I</source>
        <translation>I</translation>
    </message>
    <message>
        <source>&amp;Full screen</source>
        <translation>&amp;Полный экран</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>Полный экран</translation>
    </message>
    <message>
        <source>D</source>
        <translation>D</translation>
    </message>
    <message>
        <source>&amp;Night mode</source>
        <translation>&amp;Ночной режим</translation>
    </message>
    <message>
        <source>switch night mode</source>
        <translation>переключить ночной режим</translation>
    </message>
    <message>
        <source>use dark UI to preserve night vision</source>
        <translation>тёмный интерфейс для сохранения ночного зрения</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>Show QR code window</source>
        <translation>Показать окно с QR-кодом</translation>
    </message>
    <message>
        <source>Q</source>
        <translation>Q</translation>
    </message>
    <message>
        <source>Create &amp;launcher</source>
        <translation>Создать &amp;ярлык</translation>
    </message>
    <message>
        <source>Create / replace launcher for Nightloom in your system menu</source>
        <translation>Создать / заменить ярлык Nightloom в системном меню</translation>
    </message>
    <message>
        <source>&amp;About Nightloom...</source>
        <translation>&amp;О программе Nightloom...</translation>
    </message>
    <message>
        <source>About Nightloom</source>
        <translation>О программе Nightloom</translation>
    </message>
    <message>
        <source>User &amp;Guide</source>
        <translation>&amp;Руководство пользователя</translation>
    </message>
    <message>
        <source>Open the user guide that comes with Nightloom in the web browser</source>
        <translation>Открыть в веб-браузере руководство пользователя, поставляемое с Nightloom</translation>
    </message>
    <message>
        <source>Red &amp;tint of the image</source>
        <translation>&amp;Красный оттенок изображения</translation>
    </message>
    <message>
        <source>In night mode, show the image in shades of red</source>
        <translation>В ночном режиме показывать изображение в оттенках красного</translation>
    </message>
    <message>
        <source>T</source>
        <translation>T</translation>
    </message>
    <message>
        <source>Background extraction</source>
        <translation>Вычитание фона</translation>
    </message>
    <message>
        <source>Degree</source>
        <translation>Степень</translation>
    </message>
    <message>
        <source>1 follows a plain slope of the sky, 2 a town&apos;s glow, 3 and 4 vignetting and more complex gradients</source>
        <translation>1 — простой наклон фона неба, 2 — засветка от города, 3 и 4 — виньетирование и более сложные градиенты</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Кадры</translation>
    </message>
    <message>
        <source>Fra&amp;mes panel</source>
        <translation>Панель ка&amp;дров</translation>
    </message>
    <message>
        <source>Show / hide the frames panel</source>
        <translation>Показать / скрыть панель кадров</translation>
    </message>
    <message>
        <source>M</source>
        <translation>M</translation>
    </message>
    <message>
        <source>Show l&amp;ast frame</source>
        <translation>Показать пос&amp;ледний кадр</translation>
    </message>
    <message>
        <source>Show the newest frame as read and calibrated instead of the stack, for focusing and framing</source>
        <translation>Показать последний прочитанный и откалиброванный кадр вместо стека, для фокусировки и кадрирования</translation>
    </message>
    <message>
        <source>V</source>
        <translation>V</translation>
    </message>
    <message>
        <source>Make &amp;master...</source>
        <translation>Создать &amp;мастер...</translation>
    </message>
    <message>
        <source>Combine a folder of dark, flat or bias frames into a master for the calibration library</source>
        <translation>Объединить папку дарков, флэтов или bias в мастер для библиотеки калибровки</translation>
    </message>
    <message>
        <source>Ctrl+R</source>
        <translation>Ctrl+R</translation>
    </message>
    <message>
        <source>Ctrl+X</source>
        <translation>Ctrl+X</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
</context>
<context>
    <name>ContinueStackDialog</name>
    <message>
        <source>Choose the stack to continue.</source>
        <translation>Выберите стек для продолжения.</translation>
    </message>
    <message>
        <source>FITS files (*.fits *.fit *.fts)</source>
        <translation>Файлы FITS (*.fits *.fit *.fts)</translation>
    </message>
    <message>
        <source>Linear FITS stack</source>
        <translation>Линейный стек FITS</translation>
    </message>
    <message>
        <source>Saved session folder</source>
        <translation>Папка сохранённого сеанса</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Продолжить</translation>
    </message>
    <message>
        <source>FITS file...</source>
        <translation>Файл FITS...</translation>
    </message>
    <message>
        <source>Folder...</source>
        <translation>Папка...</translation>
    </message>
    <message>
        <source>Saved session folder or linear FITS file</source>
        <translation>Папка сохранённого сеанса или линейный файл FITS</translation>
    </message>
    <message>
        <source>Add this night&apos;s frames to the stack of another night: a saved session (a work folder or its session folder) or a linear FITS stack that Nightloom wrote. The new frames are aligned on its stars, even with the camera turned, and its frame count and exposure go on.</source>
        <translation>Добавить кадры этой ночи к стеку другой ночи: сохранённому сеансу (рабочей папке или её папке session) или линейному стеку FITS, записанному Nightloom. Новые кадры выравниваются по его звёздам, даже если камера повёрнута, а число кадров и выдержка продолжаются.</translation>
    </message>
    <message>
        <source>Continue a saved stack</source>
        <translation>Продолжить сохранённый стек</translation>
    </message>
</context>
</TS>
