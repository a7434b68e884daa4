<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name></name>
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
</context>
<context>
    <name>I18n</name>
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
</context>
</TS>
